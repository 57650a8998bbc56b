using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("dornel.core")]
[assembly: AssemblyVersion("0.1.0.0")]
[assembly: InternalsVisibleTo("dornel.tests")]
