// A list of surface marks: textured quads placed in the texture space of a hierarchical mesh, which paints
// them into its prepared diffuse texture. The wrapper holds the native list; a mesh it is attached to
// (WHMesh.SetMarkings) holds it too, so adding and removing marks goes on working after the attachment.
using System;
using dornel.GP;

namespace dornel.core
{
    public class WMarkings : IDisposable
    {
        internal IntPtr m_pMarks;

        public WMarkings()
        {
            m_pMarks = Native.Markings_Create();
        }

        /// <summary>The finalizer runs on the runtime's own thread: the list's reference goes to the main
        /// thread, which gives it back at the next deleteCppObjects.</summary>
        ~WMarkings()
        {
            IntPtr held = m_pMarks;
            m_pMarks = IntPtr.Zero;
            try
            {
                if (held != IntPtr.Zero)
                    Native.GObj_HoldForDelete(held);
            }
            catch (Exception)
            {
                // Nothing may leave a finalizer; the native side has logged what went wrong.
            }
        }

        /// <summary>Adds a mark centred at (xc, yc) in 0..1 texture coordinates, v pointing down; its index.
        /// Nothing is added and the answer is 0 without a render context. mat is the mark's mesh material.</summary>
        public int AddMark(float xc, float yc, float dx, float dy, float u, float v, float du, float dv, float angleRad,
                           Tuple3f clr3, WGObj mat)
        {
            if (m_pMarks == IntPtr.Zero)
                throw new InvalidOperationException("the mark list was cleaned up");
            return Native.Markings_AddMark(m_pMarks, xc, yc, dx, dy, u, v, du, dv, angleRad, clr3.x, clr3.y, clr3.z,
                                           mat == null ? IntPtr.Zero : mat.cppObject);
        }

        /// <summary>Removes the mark at index; the later marks move down. An index outside the list is ignored.</summary>
        public void RemoveMark(int index)
        {
            if (m_pMarks != IntPtr.Zero)
                Native.Markings_RemoveMark(m_pMarks, index);
        }

        public int Count { get { return m_pMarks == IntPtr.Zero ? 0 : Native.Markings_Count(m_pMarks); } }

        /// <summary>The checksum over every mark, 0 for an empty list.</summary>
        public uint Crc { get { return m_pMarks == IntPtr.Zero ? 0u : Native.Markings_Crc(m_pMarks); } }

        public IntPtr GetMarks() { return m_pMarks; }

        /// <summary>Gives the wrapper's hold on the list back; a mesh the list is attached to keeps it.</summary>
        public void CleanUp()
        {
            Release();
        }

        public void Dispose()
        {
            Release();
            GC.SuppressFinalize(this);
        }

        private void Release()
        {
            IntPtr held = m_pMarks;
            m_pMarks = IntPtr.Zero;
            if (held != IntPtr.Zero)
                Native.GObj_Unlink(held);
        }
    }
}
