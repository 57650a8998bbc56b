// The sample: a small game that shows the engine. For now it mounts the stock archive and reads a file from it
// through the virtual file system.
using System;
using System.IO;
using System.Text;
using dornel.core;
using dornel.rts;

namespace Sample
{
    public static class Program
    {
        private const string Usage =
            "usage: sample.exe [--help] [--assets FOLDER]\n" +
            "  --assets FOLDER  the stock assets (default: the assets folder beside bin/)\n" +
            "Mounts FOLDER/core/sample.sfs and prints sample/welcome.txt from it.";

        /// <summary>Warnings and log lines: the engine says why something did not load.</summary>
        private const int LogLevel = 2;

        public static int Main(string[] args)
        {
            string assets = Path.GetFullPath(Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "..", "assets"));
            for (int i = 0; i < args.Length; i++)
            {
                if (args[i] == "--help" || args[i] == "-h")
                {
                    Console.WriteLine(Usage);
                    return 0;
                }
                if (args[i] == "--assets" && i + 1 < args.Length)
                {
                    assets = Path.GetFullPath(args[++i]);
                    continue;
                }
                Console.Error.WriteLine("sample: unknown option '{0}'\n{1}", args[i], Usage);
                return 2;
            }
            CoreDLL.initialize();
            CoreDLL.setLogLevel(LogLevel);
            WGObj._Init_();
            TimeCurrent.set(0.0, 0.0);
            try
            {
                return ReadFromArchive(Path.Combine(assets, "core", "sample.sfs"), "sample/welcome.txt");
            }
            finally
            {
                CoreDLL.terminate();
            }
        }

        private static int ReadFromArchive(string archive, string name)
        {
            Console.WriteLine("Dornel sample: mounting {0}", archive);
            if (!File.Exists(archive))
            {
                Console.Error.WriteLine("sample: {0} is missing; ./run makes it (or build the 'assets' target).", archive);
                return 1;
            }
            if (!WSFS.Mount(archive, 0, 0))
            {
                Console.Error.WriteLine("sample: cannot mount {0} (error {1}); ./run makes it again.", archive, WSFS.ErrNo());
                return 1;
            }
            try
            {
                string text = ReadText(name);
                if (text == null)
                {
                    Console.Error.WriteLine("sample: {0} is not in {1} (error {2}); ./run makes it again.", name, archive, WSFS.ErrNo());
                    return 1;
                }
                Console.WriteLine("{0} ({1} bytes):", name, Encoding.UTF8.GetByteCount(text));
                Console.Write(text);
                return 0;
            }
            finally
            {
                WSFS.UnMount(archive);
            }
        }

        /// <summary>The whole file as UTF-8 text, or null when it cannot be opened or read.</summary>
        private static string ReadText(string name)
        {
            long handle = WSFS.open(name, 0);
            if (handle == -1)
                return null;
            try
            {
                var bytes = new MemoryStream();
                var piece = new byte[4096];
                int got;
                while ((got = WSFS.read(handle, piece, 0, piece.Length)) > 0)
                    bytes.Write(piece, 0, got);
                return got < 0 ? null : Encoding.UTF8.GetString(bytes.ToArray());
            }
            finally
            {
                WSFS.close(handle);
            }
        }
    }
}
