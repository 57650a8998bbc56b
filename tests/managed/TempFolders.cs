using System;
using System.IO;

namespace dornel.tests
{
    /// <summary>Fresh folders under the system's temporary folder, for the tests' own files.</summary>
    internal static class TempFolders
    {
        /// <summary>Makes a folder whose name starts with the prefix and is unique; the caller removes it.</summary>
        public static string Make(string prefix)
        {
            string folder = Path.Combine(Path.GetTempPath(), prefix + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            return folder;
        }
    }
}
