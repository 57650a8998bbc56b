// Calls every public method and constructor of the managed interface with hostile arguments (Arguments.cs):
// nulls, empty and short arrays, counts and indices past the end, negative, zero and huge numbers, NaN; and
// again on an object that was disposed. A managed exception is an answer; a crash of the process or a call that
// does not return is a fault. Each call is written to standard error before it is made, so the last line names
// the culprit when the process dies.
//
// Without arguments the calls meet an engine that was never set up: no render context, no map, no mounts.
// With --world ASSETS they meet a flying world (World.cs): a render context and the sample map, made whole
// again before each type, with real objects of the types that need one (a loaded mesh, an effect, a font, ...).
// Then the world is taken down, and every object made meanwhile is called once more, then disposed and called
// again: the calls of a host that keeps its objects past the map and the context they came from.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Reflection;
using System.Threading;

namespace dornel.sweep
{
    public static class CallSweep
    {
        private const int CallTimeoutMs = 20000;

        // Calls that are correct to leave out: they take a lock that another call must give back.
        private static readonly HashSet<string> Skipped = new HashSet<string>
        {
            "dornel.core.WFObj.EnterCS", "dornel.core.WFObj.LeaveCS",
        };

        private static int calls, answeredByException, skipped;
        private static string current;
        private static int started;

        public static int Main(string[] args)
        {
            Assembly core = Assembly.Load("dornel.core");
            World world = null;
            int next = 0;
            if (args.Length >= 2 && args[0] == "--world")
            {
                world = new World(args[1]);
                world.Start();
                next = 2;
            }
            // Comma-separated prefixes of the type names to sweep; all types without.
            string[] only = args.Length > next ? args[next].Split(',') : null;
            Type[] types = core.GetExportedTypes()
                               .Where(t => only == null || only.Any(p => t.FullName.StartsWith(p, StringComparison.Ordinal)))
                               .Where(IsSwept)
                               .OrderBy(t => t.FullName)
                               .ToArray();
            StartWatchdog();
            var made = new List<KeyValuePair<Type, object>>();
            foreach (Type type in types)
            {
                if (world != null)
                {
                    Console.Error.WriteLine("(the world made whole again)");
                    world.Restore();
                }
                SweepStatics(type, "");
                foreach (object instance in Instances(type, world))
                {
                    SweepMethods(type, instance, "");
                    made.Add(new KeyValuePair<Type, object>(type, instance));
                }
            }
            if (world != null)
            {
                Console.Error.WriteLine("(the world taken down)");
                world.TakeDown();
                foreach (Type type in types)
                    SweepStatics(type, " (world gone)");
                foreach (var instance in made)
                    SweepMethods(instance.Key, instance.Value, " (world gone)");
            }
            foreach (var instance in made)
                SweepDisposed(instance.Key, instance.Value);
            if (world != null)
                world.Stop();
            Console.Error.WriteLine("calls {0}, answered by an exception {1}, skipped {2}", calls, answeredByException, skipped);
            return 0;
        }

        private static bool IsSwept(Type type)
        {
            return !type.IsInterface && !type.IsEnum && !type.IsGenericTypeDefinition &&
                   !typeof(Delegate).IsAssignableFrom(type);
        }

        private static void SweepStatics(Type type, string state)
        {
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
                foreach (object[] arguments in Arguments.Sets(m.GetParameters()))
                    Call(type.FullName + "." + m.Name + state, () => m.Invoke(null, arguments));
        }

        /// Objects of the type made by each of its constructors with each argument set, and in a world the real
        /// objects it gives for the type.
        private static IEnumerable<object> Instances(Type type, World world)
        {
            if (!type.IsAbstract)
            {
                foreach (ConstructorInfo c in type.GetConstructors())
                {
                    foreach (object[] arguments in Arguments.Sets(c.GetParameters()))
                    {
                        object made = null;
                        Call(type.FullName + "..ctor", () => made = c.Invoke(arguments));
                        if (made != null)
                            yield return made;
                    }
                }
            }
            if (world == null)
                yield break;
            foreach (Func<object> maker in world.Makers(type))
            {
                object made = null;
                Call(type.FullName + " (made in the world)", () => made = maker());
                if (made != null)
                    yield return made;
            }
        }

        private static void SweepMethods(Type type, object target, string state)
        {
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Instance))
            {
                if (m.DeclaringType == typeof(object) || m.Name == "Dispose" || m.IsGenericMethodDefinition)
                    continue;
                foreach (object[] arguments in Arguments.Sets(m.GetParameters()))
                    Call(type.FullName + "." + m.Name + state, () => m.Invoke(target, arguments));
            }
        }

        private static void SweepDisposed(Type type, object target)
        {
            var disposable = target as IDisposable;
            if (disposable == null)
                return;
            Call(type.FullName + ".Dispose", () => disposable.Dispose());
            SweepMethods(type, target, " (disposed)");
            Call(type.FullName + ".Dispose (twice)", () => disposable.Dispose());
        }

        private static void Call(string name, Action call)
        {
            if (Skipped.Contains(name.Replace(" (disposed)", "").Replace(" (world gone)", "")))
            {
                ++skipped;
                return;
            }
            Console.Error.WriteLine(name);
            ++calls;
            current = name;
            Interlocked.Increment(ref started);
            try
            {
                call();
            }
            catch (Exception)
            {
                ++answeredByException;
            }
        }

        /// Ends the process when one call has not returned within the time: a hang is a fault as a crash is.
        private static void StartWatchdog()
        {
            var watchdog = new Thread(() =>
            {
                int seen = -1;
                var since = Stopwatch.StartNew();
                for (;;)
                {
                    Thread.Sleep(250);
                    int now = Volatile.Read(ref started);
                    if (now != seen)
                    {
                        seen = now;
                        since.Restart();
                    }
                    else if (since.ElapsedMilliseconds > CallTimeoutMs)
                    {
                        Console.Error.WriteLine("FAULT: {0} did not return within {1} s", current, CallTimeoutMs / 1000);
                        Process.GetCurrentProcess().Kill();
                    }
                }
            });
            watchdog.IsBackground = true;
            watchdog.Start();
        }
    }
}
