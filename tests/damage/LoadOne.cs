// The host that loads one file through the managed interface, for the kinds a flight of the sample does not
// read: the stock assets mapped as the sample maps them, the file made by its class (or, for a force effect,
// read as one), then everything given back.
using System;
using System.IO;
using dornel;
using dornel.core;
using dornel.rts;

namespace dornel.damage
{
    internal static class LoadOne
    {
        /// <summary>0 whether or not the file gave the host an object; 1 with the host's error when a call
        /// refused.</summary>
        internal static int Run(string assets, string virtualPath)
        {
            CoreDLL.initialize();
            CoreDLL.setLogLevel(2);
            WGObj._Init_();
            TimeCurrent.set(0.0, 0.0);
            try
            {
                WSFS.SetPathMap("core", "", new[] { Path.Combine(assets, "core") });
                WSFS.SetPathMap("jat", "", new[] { Path.Combine(assets, "jat") });
                string user = Path.GetFullPath(Path.Combine(assets, "..", "user"));
                Directory.CreateDirectory(user);
                WSFS.SetPathMap("user", "", new[] { user });
                Console.WriteLine("{0}: {1}", virtualPath, Load(virtualPath) ? "made" : "nothing for the host");
                return 0;
            }
            catch (NativeException error)
            {
                Console.Error.WriteLine("load: {0}", error.Message);
                return 1;
            }
            finally
            {
                CoreDLL.terminate();
            }
        }

        private static bool Load(string virtualPath)
        {
            if (virtualPath.EndsWith(".ffe", StringComparison.OrdinalIgnoreCase))
            {
                long effect = JoyFFImpl.NewEffect(virtualPath);
                if (effect == 0)
                    return false;
                JoyFFImpl.GetEffectDuration(effect);
                JoyFFImpl.DelEffect(effect);
                return true;
            }
            WFObj loaded = WFObj.get(virtualPath);
            if (loaded == null)
                return false;
            loaded.Dispose();
            return true;
        }
    }
}
