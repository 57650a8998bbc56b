// Calls every public method and constructor of the managed interface with hostile arguments: nulls, empty and
// one-element arrays, negative, zero and huge numbers, NaN, and again on an object that was disposed. A managed
// exception is an answer; a crash of the process, a native error reported as success or a call that does not
// return is a fault. Each call is written to standard error before it is made, so the last line names the
// culprit when the process dies. With --world ASSETS the calls are made in a flying world instead (a render
// context and the sample map, World.cs), which is made whole again before each type.
using System;
using System.Collections.Generic;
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
            foreach (Type type in core.GetExportedTypes().OrderBy(t => t.FullName))
            {
                if (only != null && !only.Any(prefix => type.FullName.StartsWith(prefix, StringComparison.Ordinal)))
                    continue;
                if (type.IsInterface || type.IsEnum || type.IsGenericTypeDefinition || typeof(Delegate).IsAssignableFrom(type))
                    continue;
                if (world != null)
                {
                    Console.Error.WriteLine("(the world made whole again)");
                    world.Restore();
                }
                SweepStatics(type);
                if (!type.IsAbstract)
                    SweepInstances(type);
            }
            if (world != null)
                world.Stop();
            Console.Error.WriteLine("calls {0}, answered by an exception {1}, skipped {2}", calls, answeredByException, skipped);
            return 0;
        }

        private static void SweepStatics(Type type)
        {
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
                foreach (object[] arguments in ArgumentSets(m.GetParameters()))
                    Call(type.FullName + "." + m.Name, () => m.Invoke(null, arguments));
        }

        private static void SweepInstances(Type type)
        {
            foreach (ConstructorInfo c in type.GetConstructors())
            {
                foreach (object[] arguments in ArgumentSets(c.GetParameters()))
                {
                    object made = null;
                    Call(type.FullName + "..ctor", () => made = c.Invoke(arguments));
                    if (made == null)
                        continue;
                    SweepMethods(type, made, "");
                    var disposable = made as IDisposable;
                    if (disposable != null)
                    {
                        Call(type.FullName + ".Dispose", () => disposable.Dispose());
                        SweepMethods(type, made, " (disposed)");
                        Call(type.FullName + ".Dispose (twice)", () => disposable.Dispose());
                    }
                }
            }
        }

        private static void SweepMethods(Type type, object target, string state)
        {
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Instance))
            {
                if (m.DeclaringType == typeof(object) || m.Name == "Dispose" || m.IsGenericMethodDefinition)
                    continue;
                foreach (object[] arguments in ArgumentSets(m.GetParameters()))
                    Call(type.FullName + "." + m.Name + state, () => m.Invoke(target, arguments));
            }
        }

        private static void Call(string name, Action call)
        {
            if (Skipped.Contains(name.Replace(" (disposed)", "")))
            {
                ++skipped;
                return;
            }
            Console.Error.WriteLine(name);
            ++calls;
            Exception failure = null;
            var thread = new Thread(() =>
            {
                try
                {
                    call();
                }
                catch (TargetInvocationException e)
                {
                    failure = e.InnerException;
                }
                catch (Exception e)
                {
                    failure = e;
                }
            }, 16 << 20);
            thread.Start();
            if (!thread.Join(CallTimeoutMs))
            {
                Console.Error.WriteLine("FAULT: {0} did not return within {1} s", name, CallTimeoutMs / 1000);
                Environment.Exit(2);
            }
            if (failure != null)
                ++answeredByException;
        }

        /// Three sets: everything neutral (null, 0, empty); small and odd (-1, NaN, one element, ""); large
        /// (the type's maximum, infinity, null arrays, a long text).
        private static IEnumerable<object[]> ArgumentSets(ParameterInfo[] parameters)
        {
            for (int set = 0; set < 3; ++set)
                yield return parameters.Select(p => Hostile(p.ParameterType, set)).ToArray();
        }

        private static object Hostile(Type type, int set)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            if (type == typeof(string))
                return set == 0 ? null : set == 1 ? "" : new string('x', 300) + "/../..";
            if (type.IsArray)
                return set == 2 ? null : Array.CreateInstance(type.GetElementType(), set == 0 ? 0 : 1);
            if (type.IsEnum)
                return Enum.ToObject(type, set == 0 ? 0 : set == 1 ? -1 : int.MaxValue);
            if (type == typeof(bool))
                return set == 1;
            if (type == typeof(float))
                return set == 0 ? 0f : set == 1 ? float.NaN : float.PositiveInfinity;
            if (type == typeof(double))
                return set == 0 ? 0.0 : set == 1 ? double.NaN : double.MaxValue;
            if (type == typeof(int))
                return set == 0 ? 0 : set == 1 ? -1 : int.MaxValue;
            if (type == typeof(uint))
                return set == 0 ? 0u : set == 1 ? 1u : uint.MaxValue;
            if (type == typeof(long))
                return set == 0 ? 0L : set == 1 ? -1L : long.MaxValue;
            if (type == typeof(ulong))
                return set == 0 ? 0UL : set == 1 ? 1UL : ulong.MaxValue;
            if (type == typeof(short))
                return set == 0 ? (short)0 : set == 1 ? (short)-1 : short.MaxValue;
            if (type == typeof(ushort))
                return set == 0 ? (ushort)0 : set == 1 ? (ushort)1 : ushort.MaxValue;
            if (type == typeof(byte))
                return set == 0 ? (byte)0 : set == 1 ? (byte)1 : byte.MaxValue;
            if (type == typeof(sbyte))
                return set == 0 ? (sbyte)0 : set == 1 ? (sbyte)-1 : sbyte.MaxValue;
            if (type == typeof(char))
                return set == 0 ? '\0' : 'x';
            if (type == typeof(IntPtr))
                return IntPtr.Zero;  // a native pointer is the host's to keep valid: only null is tried
            if (type.IsValueType)
                return Activator.CreateInstance(type);
            return null;
        }
    }
}
