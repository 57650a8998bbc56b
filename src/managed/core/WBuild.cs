// The engine's version, for a host to check that it was built against this library.
namespace dornel.core
{
    public static class WBuild
    {
        public enum Configuration
        {
            Debug = 0,
            Release = 1,
            Kelmoddable = 2,
            Kelmoddable_Debug = 3,
        }

        public const int MajorVersion = 5;
        public const int MinorVersion = 42;
        public const int Revision = 0;
        public const Configuration Config = Configuration.Release;

        /// <summary>Whether a host built for that version can use this library; the configuration does not
        /// matter.</summary>
        public static bool IsCompatible(Configuration config, int majorVersion, int minorVersion, int revision)
        {
            return majorVersion == MajorVersion && minorVersion == MinorVersion && revision == Revision;
        }
    }
}
