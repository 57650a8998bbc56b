// The damaged-file sweep. A case takes one stock file of the sample map or the core assets, damages it one way
// (Damage.cs) in a view of the assets of its own (PrivateAssets.cs), and flies the sample over that view, or
// loads the file alone through the managed interface (LoadOne.cs), in a process of its own. The case passes when
// the process ends by itself, with status 0 or a clean error from the host (status 1), not by a signal nor by
// the time limit, and logs at most a few lines that the undamaged run does not.
//
//   dornel.damage.exe --baseline BIN ASSETS WORK           the undamaged flight, whose log and shader cache
//                                                          the cases start from
//   dornel.damage.exe --case NAME FILE HOW LINES DAMAGE BIN ASSETS WORK
//                                                          one case: FILE relative to ASSETS, HOW "fly" or
//                                                          "load", LINES the most log lines the damage may
//                                                          add ("-": a few), DAMAGE one of Damage.Names
//   dornel.damage.exe --load ASSETS VIRTUALPATH            the loading host itself
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;

namespace dornel.damage
{
    public static class DamageSweep
    {
        private const int TimeoutSeconds = 90;
        /// <summary>Frames a case flies: a few past the first, which costs most, so that a line said again every
        /// frame adds up past the limit.</summary>
        private const int Frames = 8;
        /// <summary>What a damaged file may add to the log: the error naming it, and a line from each object
        /// that could not load for it (a mesh's material's painter), with the host's own line.</summary>
        private const int MostNewLines = 12;
        /// <summary>The status of a case whose file this build of the assets does not have (CTest skips it).</summary>
        private const int Absent = 77;
        private const int ShownLines = 20;
        private static readonly string[] CrashMarks =
        {
            "terminate called", "Native Crash", "Got a SIG", "Unhandled Exception", "FATAL UNHANDLED",
        };

        public static int Main(string[] args)
        {
            try
            {
                if (args.Length == 4 && args[0] == "--baseline")
                    return Baseline(Path.GetFullPath(args[1]), Path.GetFullPath(args[2]), Path.GetFullPath(args[3]));
                if (args.Length == 9 && args[0] == "--case")
                    return Case(args[1], args[2], args[3], MostLines(args[4]), Damage.Parse(args[5]),
                                Path.GetFullPath(args[6]), Path.GetFullPath(args[7]), Path.GetFullPath(args[8]));
                if (args.Length == 3 && args[0] == "--load")
                    return LoadOne.Run(args[1], args[2]);
            }
            catch (Exception error) when (error is IOException || error is ArgumentException ||
                                          error is UnauthorizedAccessException)
            {
                Console.Error.WriteLine("damage: {0}", error.Message);
                return 2;
            }
            Console.Error.WriteLine("usage: dornel.damage.exe --baseline BIN ASSETS WORK | " +
                                    "--case NAME FILE fly|load LINES DAMAGE BIN ASSETS WORK | --load ASSETS VIRTUALPATH");
            return 2;
        }

        private static int MostLines(string text)
        {
            if (text == "-")
                return MostNewLines;
            if (!int.TryParse(text, out int lines) || lines < 0)
                throw new ArgumentException("the most lines of a case are a count or '-', not '" + text + "'");
            return lines;
        }

        private static int Baseline(string bin, string assets, string work)
        {
            string folder = Fresh(Path.Combine(work, "baseline"));
            PrivateAssets.Make(assets, Path.Combine(folder, "assets"), null, null);
            Child flight = Fly(bin, folder);
            string fault = Fault(flight, 0);
            if (fault == null && !File.Exists(Path.Combine(folder, "frame.bmp")))
                fault = "the undamaged flight left no picture";
            Console.WriteLine("undamaged flight: status {0}, {1} lines", flight.ExitCode, flight.Lines.Length);
            if (fault == null)
                return 0;
            Console.WriteLine("FAILED: {0}", fault);
            Show(flight.Lines.Skip(Math.Max(0, flight.Lines.Length - ShownLines)));
            return 1;
        }

        private static int Case(string name, string file, string how, int mostLines, DamageKind damage, string bin,
                                string assets, string work)
        {
            if (how != "fly" && how != "load")
                throw new ArgumentException("a case is flown or loaded, not '" + how + "'");
            string title = name + "." + Damage.Names[(int)damage];
            file = Resolved(assets, file);
            if (!File.Exists(Path.Combine(assets, file)))
            {
                Console.WriteLine("{0}: this build's assets have no {1}", title, file);
                return Absent;
            }
            string folder = Fresh(Path.Combine(work, title));
            byte[] bytes = File.ReadAllBytes(Path.Combine(assets, file));
            byte[] damaged = Damage.Apply(bytes, damage, title);
            PrivateAssets.Make(assets, Path.Combine(folder, "assets"), file, damaged);
            string warm = Path.Combine(work, "baseline", "user");
            if (Directory.Exists(warm))
                PrivateAssets.CopyTree(warm, Path.Combine(folder, "user"));

            string[] expected;
            Child run;
            if (how == "fly")
            {
                string baseline = Path.Combine(work, "baseline", "flight.log");
                if (!File.Exists(baseline))
                    throw new FileNotFoundException("the undamaged flight has not run (its test makes " + baseline + ")");
                expected = Normalised(File.ReadAllLines(baseline), Path.Combine(work, "baseline"));
                run = Fly(bin, folder);
            }
            else
            {
                string undamaged = Path.Combine(folder, "undamaged");
                PrivateAssets.Make(assets, Path.Combine(undamaged, "assets"), null, null);
                Child reference = Load(bin, undamaged, file);
                string referenceFault = Fault(reference, 0);
                if (referenceFault != null)
                {
                    Console.WriteLine("FAILED: the undamaged file: {0}", referenceFault);
                    Show(reference.Lines);
                    return 1;
                }
                expected = Normalised(reference.Lines, undamaged);
                run = Load(bin, folder, file);
            }
            string[] added = Added(Normalised(run.Lines, folder), expected);
            Console.WriteLine("{0}: {1} bytes of {2} {3}, status {4}, {5} lines, {6} not in the undamaged run",
                              title, damaged.Length, file, how == "fly" ? "flown" : "loaded",
                              run.TimedOut ? "(killed)" : run.ExitCode.ToString(), run.Lines.Length, added.Length);
            string fault = Fault(run, 1);
            if (fault == null && added.Length > mostLines)
                fault = added.Length + " lines about the damage, more than " + mostLines;
            Show(added.Take(ShownLines));
            if (fault == null)
                return 0;
            Console.WriteLine("FAILED: {0}; the log's end:", fault);
            Show(run.Lines.Skip(Math.Max(0, run.Lines.Length - ShownLines)));
            return 1;
        }

        /// <summary>The file itself, or for a name with a '*' (a file named by what made it, such as the sky's
        /// table), the first of the folder's files it matches, relative to the assets.</summary>
        private static string Resolved(string assets, string file)
        {
            if (file.IndexOf('*') < 0)
                return file;
            string folder = Path.GetDirectoryName(file);
            string full = Path.Combine(assets, folder);
            string first = Directory.Exists(full)
                               ? Directory.GetFiles(full, Path.GetFileName(file)).OrderBy(f => f, StringComparer.Ordinal).FirstOrDefault()
                               : null;
            return first == null ? file : folder + "/" + Path.GetFileName(first);
        }

        /// <summary>What is wrong with how the process ended, or null; highest is the highest clean status.</summary>
        private static string Fault(Child run, int highest)
        {
            if (run.TimedOut)
                return "it did not end within " + TimeoutSeconds + " s";
            if (run.Signalled)
                return "it died of signal " + (run.ExitCode - 128);
            string crash = run.Lines.FirstOrDefault(l => CrashMarks.Any(m => l.IndexOf(m, StringComparison.OrdinalIgnoreCase) >= 0));
            if (crash != null)
                return "it crashed: " + crash.Trim();
            if (run.ExitCode < 0 || run.ExitCode > highest)
                return "it ended with status " + run.ExitCode;
            return null;
        }

        private static Child Fly(string bin, string folder)
        {
            return Child.Run(folder, Path.Combine(folder, "flight.log"), TimeoutSeconds, "mono", "--debug",
                             Path.Combine(bin, "sample.exe"), "--frames", Frames.ToString(), "--size", "64x36",
                             "--assets", Path.Combine(folder, "assets"), "--screenshot",
                             Path.Combine(folder, "frame.bmp"));
        }

        private static Child Load(string bin, string folder, string file)
        {
            return Child.Run(folder, Path.Combine(folder, "load.log"), TimeoutSeconds, "mono", "--debug",
                             Path.Combine(bin, "dornel.damage.exe"), "--load", Path.Combine(folder, "assets"),
                             "$" + file);
        }

        /// <summary>The lines of run, each taken once for each time it occurs, that expected does not hold as
        /// often.</summary>
        private static string[] Added(string[] run, string[] expected)
        {
            var left = new Dictionary<string, int>();
            foreach (string line in expected)
                left[line] = left.TryGetValue(line, out int n) ? n + 1 : 1;
            var added = new List<string>();
            foreach (string line in run)
            {
                if (left.TryGetValue(line, out int n) && n > 0)
                    left[line] = n - 1;
                else
                    added.Add(line);
            }
            return added.ToArray();
        }

        /// <summary>The lines with the run's own folder written as one word, so that runs in other folders
        /// compare.</summary>
        private static string[] Normalised(string[] lines, string folder)
        {
            return lines.Select(l => l.Replace(folder, "<case>")).ToArray();
        }

        private static void Show(IEnumerable<string> lines)
        {
            foreach (string line in lines)
                Console.WriteLine("  | {0}", line);
        }

        /// <summary>An empty folder, whatever an earlier run left there; links in it are removed, never followed.</summary>
        private static string Fresh(string folder)
        {
            if (Directory.Exists(folder) || File.Exists(folder))
            {
                Child removal = Child.Run("/", "/dev/null", TimeoutSeconds, "rm", "-rf", "--", folder);
                if (removal.ExitCode != 0)
                    throw new IOException("cannot clear " + folder);
            }
            Directory.CreateDirectory(folder);
            return folder;
        }
    }
}
