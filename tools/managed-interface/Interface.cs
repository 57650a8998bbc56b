using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Text;

/// Lists the public interface of an assembly, one line a member, sorted: what a caller can name and how.
/// Fields keep their declaration index, since the order of a struct's fields is its layout.
/// usage: mono interface.exe ASSEMBLY [NAMESPACE]
static class Interface
{
    const BindingFlags Declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                  BindingFlags.Static | BindingFlags.DeclaredOnly;

    static int Main(string[] args)
    {
        if (args.Length < 1 || args.Length > 2)
        {
            Console.Error.WriteLine("usage: mono interface.exe ASSEMBLY [NAMESPACE]");
            return 2;
        }
        Assembly assembly = Assembly.LoadFrom(args[0]);
        string space = args.Length > 1 ? args[1] : null;
        IEnumerable<Type> types = assembly.GetExportedTypes().Where(t => space == null || t.Namespace == space);
        var lines = new List<string>();
        foreach (Type type in types)
            lines.AddRange(Describe(type));
        lines.Sort(string.CompareOrdinal);
        foreach (string line in lines)
            Console.WriteLine(line);
        return 0;
    }

    static IEnumerable<string> Describe(Type type)
    {
        string name = Name(type);
        yield return name + " :: " + Kind(type) + Bases(type);
        int index = 0;
        foreach (FieldInfo f in type.GetFields(Declared))
        {
            int at = index++;
            if (f.IsPublic || f.IsFamily || f.IsFamilyOrAssembly)
                yield return name + " :: field #" + at + " " + Access(f.IsPublic) + Static(f.IsStatic) +
                             (f.IsLiteral ? "const " : "") + (f.IsInitOnly ? "readonly " : "") + Name(f.FieldType) +
                             " " + f.Name + (f.IsLiteral ? " = " + Literal(f.GetRawConstantValue()) : "");
        }
        foreach (ConstructorInfo c in type.GetConstructors(Declared).Where(Visible))
            yield return name + " :: " + Access(c.IsPublic) + Static(c.IsStatic) + ".ctor" + Parameters(c);
        foreach (MethodInfo m in type.GetMethods(Declared).Where(Visible))
            yield return name + " :: " + Access(m.IsPublic) + Static(m.IsStatic) + Virtual(m) + Name(m.ReturnType) +
                         " " + m.Name + Generic(m) + Parameters(m);
        foreach (PropertyInfo p in type.GetProperties(Declared))
        {
            MethodInfo[] accessors = p.GetAccessors(true).Where(Visible).ToArray();
            if (accessors.Length > 0)
                yield return name + " :: property " + Name(p.PropertyType) + " " + p.Name + " { " +
                             string.Join(" ", accessors.Select(a => a.Name.Split('_')[0]).OrderBy(a => a)) + " }";
        }
        foreach (EventInfo e in type.GetEvents(Declared))
            yield return name + " :: event " + Name(e.EventHandlerType) + " " + e.Name;
        foreach (CustomAttributeData a in type.GetCustomAttributesData())
            yield return name + " :: [" + a + "]";
    }

    static bool Visible(MethodBase m) { return m.IsPublic || m.IsFamily || m.IsFamilyOrAssembly; }

    static string Access(bool isPublic) { return isPublic ? "public " : "protected "; }

    static string Static(bool isStatic) { return isStatic ? "static " : ""; }

    static string Virtual(MethodInfo m)
    {
        if (m.IsAbstract) return "abstract ";
        if (!m.IsVirtual || m.IsFinal && !m.DeclaringType.IsInterface && m.GetBaseDefinition() == m) return "";
        return m.GetBaseDefinition() == m ? "virtual " : (m.IsFinal ? "sealed override " : "override ");
    }

    static string Kind(Type t)
    {
        string sealedness = t.IsAbstract && t.IsSealed ? "static " : t.IsAbstract ? "abstract " : t.IsSealed ? "sealed " : "";
        if (t.IsEnum) return "enum " + Name(Enum.GetUnderlyingType(t));
        if (t.IsInterface) return "interface";
        if (t.IsValueType) return "struct" + (t.IsLayoutSequential ? "" : " layout " + t.StructLayoutAttribute.Value);
        if (typeof(Delegate).IsAssignableFrom(t)) return "delegate";
        return sealedness + "class";
    }

    static string Bases(Type t)
    {
        var bases = new List<string>();
        if (t.BaseType != null && t.BaseType != typeof(object) && t.BaseType != typeof(ValueType) && !t.IsEnum)
            bases.Add(Name(t.BaseType));
        bases.AddRange(t.GetInterfaces().Select(Name).OrderBy(n => n, StringComparer.Ordinal));
        return bases.Count == 0 ? "" : " : " + string.Join(", ", bases);
    }

    static string Generic(MethodInfo m)
    {
        return m.IsGenericMethodDefinition ? "<" + string.Join(", ", m.GetGenericArguments().Select(Name)) + ">" : "";
    }

    static string Parameters(MethodBase m)
    {
        return "(" + string.Join(", ", m.GetParameters().Select(Parameter)) + ")";
    }

    static string Parameter(ParameterInfo p)
    {
        var s = new StringBuilder();
        if (p.IsDefined(typeof(ParamArrayAttribute), false)) s.Append("params ");
        Type type = p.ParameterType;
        if (type.IsByRef)
        {
            s.Append(p.IsOut ? "out " : "ref ");
            type = type.GetElementType();
        }
        s.Append(Name(type)).Append(' ').Append(p.Name);
        if (p.HasDefaultValue) s.Append(" = ").Append(Literal(p.RawDefaultValue));
        return s.ToString();
    }

    static string Literal(object value)
    {
        if (value == null) return "null";
        if (value is string) return "\"" + value + "\"";
        var invariant = System.Globalization.CultureInfo.InvariantCulture;
        if (value is float) return ((float)value).ToString("R", invariant);
        if (value is double) return ((double)value).ToString("R", invariant);
        if (value is IFormattable) return ((IFormattable)value).ToString(null, invariant);
        return value.ToString();
    }

    static string Name(Type t)
    {
        if (t.IsGenericParameter) return t.Name;
        if (t.IsArray) return Name(t.GetElementType()) + "[" + new string(',', t.GetArrayRank() - 1) + "]";
        if (t.IsByRef) return Name(t.GetElementType()) + "&";
        if (t.IsPointer) return Name(t.GetElementType()) + "*";
        string name = t.IsNested ? Name(t.DeclaringType) + "." + t.Name : t.FullName ?? t.Name;
        if (t.IsGenericType)
        {
            name = name.Substring(0, name.IndexOf('`')) + "<" + string.Join(", ", t.GetGenericArguments().Select(Name)) + ">";
        }
        return name;
    }
}
