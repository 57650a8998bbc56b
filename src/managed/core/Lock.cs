// A scope lock over a managed object's monitor.
using System;
using System.Threading;

namespace dornel.core
{
    /// <summary>Enters the object's monitor when made and leaves it when disposed (once). Use it in a using
    /// block on the thread that made it.</summary>
    public sealed class Lock : IDisposable
    {
        private readonly object m_pObject;
        private bool held;

        public Lock(object pObject)
        {
            m_pObject = pObject;
            Monitor.Enter(m_pObject);
            held = true;
        }

        public void Dispose()
        {
            if (!held)
                return;
            held = false;
            Monitor.Exit(m_pObject);
        }
    }
}
