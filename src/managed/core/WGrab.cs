// Screenshots and video capture of what the engine draws. Screenshot names are virtual paths, the video's
// name a disk path. Nothing here throws for a capture that fails: begins answer false.
using System;

namespace dornel.core
{
    public static class WGrab
    {
        public static bool screenShotBegin(int w, int h, bool oneSubFrame)
        {
            return Native.WGrab_ScreenShotBegin(w, h, oneSubFrame);
        }

        public static void screenShotSubFrameBegin() { Native.WGrab_ScreenShotSubFrameBegin(); }
        public static void screenShotSubFrameEnd() { Native.WGrab_ScreenShotSubFrameEnd(); }

        public static void screenShotEnd(string fileName)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            Native.WGrab_ScreenShotEnd(AnsiText.Bytes(fileName));
        }

        public static void screenShotOne(string fileName)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            Native.WGrab_ScreenShotOne(AnsiText.Bytes(fileName));
        }

        /// <summary>The host's sound recorder (a native table of three functions); IntPtr.Zero for none.</summary>
        public static void aviSetSoundRecorder(IntPtr recorder) { Native.WGrab_AviSetSoundRecorder(recorder); }

        public static bool aviBegin(IntPtr hWnd_debug, IntPtr parent, int w, int h, bool oneSubFrame, int fps1000,
                                    string fileName, bool bSound)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            return Native.WGrab_AviBegin(hWnd_debug, parent, w, h, oneSubFrame, fps1000, fileName, bSound);
        }

        public static void aviFrameBegin() { Native.WGrab_AviFrameBegin(); }
        public static void aviSubFrameBegin() { Native.WGrab_AviSubFrameBegin(); }
        public static void aviSubFrameEnd() { Native.WGrab_AviSubFrameEnd(); }
        public static void aviFrameEnd() { Native.WGrab_AviFrameEnd(); }
        public static void aviEnd() { Native.WGrab_AviEnd(); }

        /// <summary>Writes count bytes of sound from the array while recording.</summary>
        public static void aviRecordAudio(short[] buffer, int count)
        {
            if (buffer == null)
                throw new ArgumentNullException("buffer");
            if (count < 0 || (long)count > 2L * buffer.Length)
                throw new ArgumentOutOfRangeException("count", string.Format("{0} bytes in an array of {1} shorts", count, buffer.Length));
            Native.WGrab_AviRecordAudio(buffer, count);
        }

        public static void resourceFree() { Native.WGrab_ResourceFree(); }
    }
}
