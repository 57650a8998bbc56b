// The error-only log: a file that receives exactly what the host writes through this class.
using System;

namespace corelib
{
    public static class WErrorOnlyLog
    {
        /// <summary>Sets the path of the error-only log file (at most 259 bytes as UTF-8).</summary>
        public static void setLog(string sPath)
        {
            if (sPath == null)
                throw new ArgumentNullException("sPath");
            dornel.Native.WErrorOnlyLog_setLog(sPath);
        }

        /// <summary>Logs the text as a warning and appends it and a line feed to the error-only log.</summary>
        public static void log(string sText)
        {
            if (sText == null)
                throw new ArgumentNullException("sText");
            dornel.Native.WErrorOnlyLog_log(sText);
        }
    }
}
