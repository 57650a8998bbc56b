// A font: a TrueType face at one size, drawn as text in the 2D drawing space (y upward, y the baseline).
// The host defines dornel.core.TTFont, derived from this class with a constructor taking an IntPtr; get
// answers null without it.
using System;

namespace dornel.core
{
    public class WTTFont : WFObj
    {
        public WTTFont()
        {
        }

        public WTTFont(IntPtr _cppObj) : base(_cppObj)
        {
        }

        /// <summary>The font of "$core/font/" + nameFont + ".font", or null.</summary>
        public static new WTTFont get(string nameFont)
        {
            if (nameFont == null)
                return null;
            IntPtr found = Native.TTFont_Get(AnsiText.Bytes(nameFont));
            if (found == IntPtr.Zero)
                return null;
            try
            {
                return getWrapper(found) as WTTFont;
            }
            finally
            {
                Native.GObj_Unlink(found);
            }
        }

        public static void setContextHeight(int screenHeight)
        {
            Native.TTFont_SetContextHeight(screenHeight);
        }

        /// <summary>Calls reloadOnResize on every font.</summary>
        public static void reloadAllOnResize()
        {
            Native.TTFont_ReloadAllOnResize();
        }

        public void begin()
        {
            Native.TTFont_Begin(Font());
        }

        public void end()
        {
            Native.TTFont_End(Font());
        }

        public void pushText(uint color, float x, float y, float z, string text, int offset, int len)
        {
            Native.TTFont_PushText(Font(), color, x, y, z, Text(text), offset, len, text.Length);
        }

        public void output(uint color, float x, float y, float z, string text, int offset, int len)
        {
            Native.TTFont_Output(Font(), color, x, y, z, Text(text), offset, len, text.Length);
        }

        public void output(uint color, float x, float y, float z, char[] text, int offset, int len)
        {
            output(color, x, y, z, Text(text), offset, len);
        }

        public void outputClip(uint color, float x, float y, float z, string text, int offset, int len, float clipx,
                               float clipy, float clipdx, float clipdy)
        {
            Native.TTFont_OutputClip(Font(), color, x, y, z, Text(text), offset, len, text.Length, clipx, clipy,
                                     clipdx, clipdy);
        }

        public void outputClipArr(uint color, float x, float y, float z, char[] text, int offset, int len,
                                  float clipx, float clipy, float clipdx, float clipdy)
        {
            outputClip(color, x, y, z, Text(text), offset, len, clipx, clipy, clipdx, clipdy);
        }

        public float width(string text, int offset, int len)
        {
            return Native.TTFont_Width(Font(), Text(text), offset, len, text.Length);
        }

        public float width(char[] text, int offset, int len)
        {
            return width(Text(text), offset, len);
        }

        /// <summary>How many characters from offset fit into width; with bWordAlign up to the last blank.</summary>
        public int len(string text, int offset, int len, float width, bool bWordAlign)
        {
            return Native.TTFont_Len(Font(), Text(text), offset, len, text.Length, width, bWordAlign ? 1 : 0);
        }

        public int len(char[] text, int offset, int len, float width, bool bWordAlign)
        {
            return this.len(Text(text), offset, len, width, bWordAlign);
        }

        /// <summary>How many characters at the end of the range fit into width.</summary>
        public int lenEnd(string text, int offset, int len, float width, bool bWordAlign)
        {
            return Native.TTFont_LenEnd(Font(), Text(text), offset, len, text.Length, width, bWordAlign ? 1 : 0);
        }

        public int lenEnd(char[] text, int offset, int len, float width, bool bWordAlign)
        {
            return lenEnd(Text(text), offset, len, width, bWordAlign);
        }

        /// <summary>The em in pixels.</summary>
        public int height()
        {
            return Native.TTFont_Height(Font());
        }

        /// <summary>Pixels below the baseline, negative.</summary>
        public int descender()
        {
            return Native.TTFont_Descender(Font());
        }

        public void reloadOnResize()
        {
            Native.TTFont_ReloadOnResize(Font());
        }

        private IntPtr Font()
        {
            if (cppObj() == IntPtr.Zero)
                throw new Exception("internal pointer to object TTFont is corrupted");
            return cppObj();
        }

        private static string Text(string text)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            return text;
        }

        /// <summary>An array's characters as a text; an empty array is an empty text.</summary>
        private static string Text(char[] text)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            return new string(text);
        }
    }
}
