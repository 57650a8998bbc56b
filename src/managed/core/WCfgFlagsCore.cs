// A render setting of on/off flags over one 32-bit word.
using System;

namespace dornel.core
{
    /// <summary>
    /// A flag set: its flags are the bits of one word, numbered from the lowest available bit. get and set
    /// reach any bit of the word, also one that is not enabled; a flag number outside the word throws.
    /// </summary>
    public class WCfgFlagsCore : WGObj
    {
        private const int PermanentBit = 0x1, EnabledBit = 0x2;

        public WCfgFlagsCore(IntPtr cppObj) : base(cppObj)
        {
        }

        public bool isPermanent()
        {
            return Native.WCfgIntCore_isPermanent(cppObject);
        }

        public string name()
        {
            return Native.WCfgIntCore_name(cppObject);
        }

        public int firstFlag()
        {
            return Native.WCfgIntCore_firstState(cppObject);
        }

        public int countFlags()
        {
            return Native.WCfgIntCore_countStates(cppObject);
        }

        public string nameFlag(int flag)
        {
            return Native.WCfgIntCore_nameState(cppObject, flag);
        }

        public int getFlagStatus(int flag)
        {
            return Native.WCfgIntCore_getStateStatus(cppObject, flag);
        }

        public bool isPermanentFlag(int flag)
        {
            return (getFlagStatus(flag) & PermanentBit) != 0;
        }

        public bool isEnabledFlag(int flag)
        {
            return (getFlagStatus(flag) & EnabledBit) != 0;
        }

        public bool defaultFlag(int flag)
        {
            return Native.WCfgFlagsCore_defaultFlag(cppObject, flag);
        }

        public bool get(int flag)
        {
            return Native.WCfgFlagsCore_get(cppObject, flag);
        }

        public int set(int flag, bool onOff)
        {
            return Native.WCfgFlagsCore_set(cppObject, flag, onOff);
        }
    }
}
