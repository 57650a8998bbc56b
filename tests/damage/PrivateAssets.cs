// A case's own view of the stock assets: a folder whose entries link to the shared ones, except along the path to
// the damaged file, whose folders are the case's own and whose file is a damaged copy. The shared assets are
// never written.
using System;
using System.IO;

namespace dornel.damage
{
    internal static class PrivateAssets
    {
        /// <summary>Makes folder a view of shared with the file at relative path (forward slashes) replaced by
        /// damaged bytes; null relative leaves everything shared.</summary>
        internal static void Make(string shared, string folder, string relative, byte[] damaged)
        {
            string[] steps = relative == null ? new string[0] : relative.Split('/');
            string from = shared, to = folder;
            Directory.CreateDirectory(to);
            for (int depth = 0; ; depth++)
            {
                string own = depth < steps.Length ? steps[depth] : null;
                foreach (string entry in Directory.GetFileSystemEntries(from))
                {
                    string name = Path.GetFileName(entry);
                    if (name != own)
                        Link(entry, Path.Combine(to, name));
                }
                if (own == null)
                    return;
                from = Path.Combine(from, own);
                to = Path.Combine(to, own);
                if (depth == steps.Length - 1)
                {
                    if (!File.Exists(from))
                        throw new FileNotFoundException("the sweep's file is not among the stock assets", from);
                    File.WriteAllBytes(to, damaged);
                    return;
                }
                Directory.CreateDirectory(to);
            }
        }

        private static void Link(string target, string link)
        {
            if (Symlink(target, link) != 0)
                throw new IOException("cannot link " + link + " to " + target);
        }

        [System.Runtime.InteropServices.DllImport("libc", EntryPoint = "symlink", SetLastError = true)]
        private static extern int Symlink(string target, string link);

        /// <summary>Copies a folder tree (the warm shader cache of the undamaged flight).</summary>
        internal static void CopyTree(string from, string to)
        {
            Directory.CreateDirectory(to);
            foreach (string file in Directory.GetFiles(from))
                File.Copy(file, Path.Combine(to, Path.GetFileName(file)), true);
            foreach (string folder in Directory.GetDirectories(from))
                CopyTree(folder, Path.Combine(to, Path.GetFileName(folder)));
        }
    }
}
