// A render setting with integer states.
using System;

namespace dornel.core
{
    /// <summary>
    /// A setting: a range of integer states, a current and a default state, and a status word per state
    /// (0x1 permanent, 0x2 available, 0x8000 outside the range). setState answers the state taken, which
    /// falls down to the nearest available one.
    /// </summary>
    public class WCfgIntCore : WGObj
    {
        public WCfgIntCore(IntPtr cppObj) : base(cppObj)
        {
        }

        public string name()
        {
            return Native.WCfgIntCore_name(cppObject);
        }

        public bool isPermanent()
        {
            return Native.WCfgIntCore_isPermanent(cppObject);
        }

        public int firstState()
        {
            return Native.WCfgIntCore_firstState(cppObject);
        }

        public int countStates()
        {
            return Native.WCfgIntCore_countStates(cppObject);
        }

        public int defaultState()
        {
            return Native.WCfgIntCore_defaultState(cppObject);
        }

        public int getState()
        {
            return Native.WCfgIntCore_getState(cppObject);
        }

        public int setState(int st)
        {
            return Native.WCfgIntCore_setState(cppObject, st);
        }

        public string nameState(int st)
        {
            return Native.WCfgIntCore_nameState(cppObject, st);
        }

        public int getStateStatus(int st)
        {
            return Native.WCfgIntCore_getStateStatus(cppObject, st);
        }
    }
}
