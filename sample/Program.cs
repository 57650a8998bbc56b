// The sample: a small game that shows the engine. It starts the engine, mounts the stock archive, places the
// sun for the time of day and flies the aircraft (Flight.cs): each frame reads the controls, moves the aircraft
// and the chase camera, runs the render context's frame hooks, draws the world with the aircraft and its
// instruments, and presents it.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Text;
using dornel;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace Sample
{
    public static class Program
    {
        /// <summary>Warnings and log lines: the engine says why something did not load.</summary>
        private const int LogLevel = 2;
        /// <summary>Frames flown without a display before the picture is taken.</summary>
        private const int HeadlessFrames = 40;

        /// <summary>Where the flight takes place: degrees north and east, and the day.</summary>
        private const double Latitude = 46.05, Longitude = 14.5;
        private const int Year = 2026, Month = 6, Day = 21;

        private const double FrameSeconds = 1.0 / 60.0;

        public static int Main(string[] args)
        {
            Options options = Options.Parse(args);
            if (options == null)
                return 2;
            if (options.Help)
            {
                Console.WriteLine(Options.Usage);
                return 0;
            }
            bool headless = string.IsNullOrEmpty(Environment.GetEnvironmentVariable("DISPLAY"));
            // Without a display the picture is taken once the eye has adapted to the light and the streamed
            // textures have come to their full detail, a few dozen frames into the flight (the land in sight
            // is there from the first frame).
            if (options.Frames < 0)
                options.Frames = headless ? HeadlessFrames : 600;
            if (options.Screenshot == null && headless)
                options.Screenshot = Path.GetFullPath(Path.Combine("out", "frame.bmp"));

            CoreDLL.initialize();
            CoreDLL.setLogLevel(LogLevel);
            WGObj._Init_();
            TimeCurrent.set(0.0, 0.0);
            try
            {
                string core = Path.Combine(options.Assets, "core");
                if (!Directory.Exists(core))
                {
                    Console.Error.WriteLine("sample: {0} is missing; ./run makes the assets (or build the 'assets' target).", core);
                    return 1;
                }
                WSFS.SetPathMap("core", "", new[] { core });
                // The terrain's detail pictures and cliff shapes.
                WSFS.SetPathMap("jat", "", new[] { Path.Combine(options.Assets, "jat") });
                // Shader cache and crash reports.
                string user = Path.GetFullPath(Path.Combine(options.Assets, "..", "user"));
                Directory.CreateDirectory(user);
                WSFS.SetPathMap("user", "", new[] { user });
                if (ReadFromArchive(Path.Combine(core, "sample.sfs"), "sample/welcome.txt") != 0)
                    return 1;
                return Fly(options);
            }
            catch (NativeException error)
            {
                Console.Error.WriteLine("sample: {0}", error.Message);
                return 1;
            }
            finally
            {
                CoreDLL.terminate();
            }
        }

        /// <summary>Loads the sample's map through the landscape, reporting its progress.</summary>
        private static bool LoadMap(Options options)
        {
            string ini = Path.GetFullPath(Path.Combine(options.Assets, "maps", "sample", "load.ini"));
            if (!File.Exists(ini))
            {
                Console.Error.WriteLine("sample: {0} is missing; ./run makes the assets (or build the 'assets' target).", ini);
                return false;
            }
            // Land drawn from its block layers near the aircraft and from the clipmap levels farther out, with
            // the full shading (whose reach takes in the blocks around the aircraft), with roads and with grass.
            SetState("MegaTexture", ClipMapTexture);
            SetState("LandShading", FullLandShading);
            SetState("Roads", 1);
            SetState("Grass", 1);
            double done = 0;
            delegateAdvanceProgressStep report = (dt, steps) =>
            {
                done += dt;
                Console.WriteLine("Loading the map: {0,3:F0} %", done * 100);
            };
            WLandscape.AddProgressDelegates(report);
            try
            {
                return WLandscape.cLoadMap(ini);
            }
            finally
            {
                WLandscape.RemoveProgressDelegates(report);
            }
        }

        private static int Fly(Options options)
        {
            var sun = new WSun();
            sun.updateAstronomic(Latitude, Longitude, Year, Month, Day, options.TimeOfDay);
            double elevation = Math.Asin(Math.Max(-1.0, Math.Min(1.0, sun.ToSun.z))) * 180.0 / Math.PI;
            double moonElevation, moonBearing;
            SceneLight.MoonPlace(sun, out moonElevation, out moonBearing);
            Console.WriteLine("Sun at {0:F1} degrees above the horizon, moon phase {1:F2}, moon at {2:F1} degrees, " +
                              "bearing {3:F0}", elevation, sun.MoonPhase, moonElevation, moonBearing);
            float[] sky = SkyColour(elevation);

            using (var rc = new WRenderContext())
            {
                var mode = new WRenderContext.Mode();
                mode.cx = options.Width;
                mode.cy = options.Height;
                mode.bpp = 32;
                mode.frequency = 60;
                mode.bEnableClose = 1;
                var caps = new WRenderContext.Caps();
                WCfgCore.Init();
                rc.create("d3d11", "Dornel", ref mode, ref caps, -1, -1);
                // The HDR chain and the scattering sky are chosen before the context is created.
                SetFlag("TexFlags", CreateHdrFlag, true);
                SetState("Sky", ScatteringSky);
                SetState("Forest", FullForest);
                rc.created(new List<string>());
                if (WHDR.isExist())
                    WHDR.sky_recompute();
                SceneLight.Apply(options.Scene, sun);
                try
                {
                    if (!LoadMap(options))
                        return 1;
                    FlyOverMap(rc, options, elevation, sky);
                }
                finally
                {
                    // However the flight ended, and also when the map failed part way: what the map made holds
                    // device objects, which go before the device does.
                    WRenderWorld.ClearDynamic();
                    WLandscape.cUnLoadMap();
                }
                rc.destroy(true);
            }
            return 0;
        }

        /// <summary>The input, the weather, the aircraft and the truck over the loaded map, for the frames asked.</summary>
        private static void FlyOverMap(WRenderContext rc, Options options, double elevation, float[] sky)
        {
            MainWin32Impl.set(rc.getWindowHandle(), false);
            KeyboardWinImpl.create();
            MouseWinImpl.create();
            try
            {
                Console.WriteLine("Flying {0} frames at {1}x{2}", options.Frames, options.Width, options.Height);
                var weather = SampleWeather.Create(options.Scene, options.TimeOfDay);
                try
                {
                    bool lightsOn = elevation < LightsOnElevation;
                    using (var flight = new Flight(StartX, StartY, options.Heading, options.Altitude, lightsOn, WLandscape.cHQ))
                    using (var truck = new Truck(TruckFromX, TruckFromY, TruckToX, TruckToY, WLandscape.cHQ))
                        FlyFrames(rc, flight, truck, options, sky);
                }
                finally
                {
                    // The clouds hold device textures: they go before the device does.
                    SampleWeather.Destroy(weather);
                }
            }
            finally
            {
                KeyboardWinImpl.destroy();
                MouseWinImpl.destroy();
                MainWin32Impl.set(IntPtr.Zero, false);
            }
        }

        /// <summary>The frame loop: controls, flight, camera, the render context's hooks, the world, present.</summary>
        private static void FlyFrames(WRenderContext rc, Flight flight, Truck truck, Options options, float[] sky)
        {
            var times = options.FrameTimes != null ? new StringBuilder() : null;
            var clock = new Stopwatch();
            for (int frame = 0; frame < options.Frames; frame++)
            {
                clock.Restart();
                double time = frame * FrameSeconds;
                TimeCurrent.set(time, time);
                if ((rc.LoopMsgs(true) & WindowClosed) != 0)
                {
                    Console.WriteLine("Asked to close after {0} of {1} frames", frame, options.Frames);
                    break;
                }
                flight.ReadInput();
                flight.Update(FrameSeconds);
                truck.Update(FrameSeconds);
                rc.PrePreRenders();
                flight.PlaceCamera(options.Width, options.Height, FieldOfView);
                WLandscape.cPreRender();
                rc.PostPreRenders();
                rc.clear(true, sky[0], sky[1], sky[2], 1.0f, true, 1.0f, true);
                // The world of the frame: the lists are emptied, filled with what moves, then drawn.
                WHDR.begin();
                WRenderWorld.ClearDynamic();
                flight.AddToWorld();
                truck.AddToWorld();
                WRenderWorld.Render(false, true, true);
                WHDR.end(false);
                flight.DrawInstruments(rc, options.Width, options.Height);
                if (frame == options.Frames - 1 && options.Screenshot != null)
                {
                    clock.Stop(); // the read-back and the file are no part of the frame's cost
                    TakeScreenshot(options.Screenshot);
                    clock.Start();
                }
                rc.PostRenders();
                rc.SwapBuffers();
                if (times != null)
                    times.AppendFormat(CultureInfo.InvariantCulture, "{0:F3}\n", clock.Elapsed.TotalMilliseconds);
            }
            if (times != null)
                WriteFrameTimes(options.FrameTimes, times.ToString());
        }

        private static void WriteFrameTimes(string file, string times)
        {
            try
            {
                Directory.CreateDirectory(Path.GetDirectoryName(file));
                File.WriteAllText(file, times);
            }
            catch (Exception error) when (error is IOException || error is UnauthorizedAccessException)
            {
                Console.Error.WriteLine("sample: the frame times could not be written to {0}: {1}", file, error.Message);
            }
        }

        /// <summary>Where the aircraft starts: over the village (by day heading north towards the lake).</summary>
        private const double StartX = 7600, StartY = 9000;
        /// <summary>The fuel truck's way: from the lane ahead of the aircraft up into the village.</summary>
        private const double TruckFromX = 7600, TruckFromY = 9700, TruckToX = 7550, TruckToY = 12200;

        /// <summary>The "TexFlags" flag that makes the HDR object, and the "Sky" state of the scattering sky.</summary>
        private const int CreateHdrFlag = 3, ScatteringSky = 3;
        /// <summary>The "MegaTexture" state of the clipmap stack.</summary>
        private const int ClipMapTexture = 0;
        /// <summary>The "LandShading" state of bumped, detailed ground layers drawn out to the farthest level.</summary>
        private const int FullLandShading = 2;
        /// <summary>The "Forest" state that draws every near tree, the billboards and the far forest.</summary>
        private const int FullForest = 4;
        private const double FieldOfView = 60.0;
        /// <summary>The sun's elevation in degrees below which the aircraft flies with its landing light on.</summary>
        private const double LightsOnElevation = 6.0;
        /// <summary>The bit of LoopMsgs's answer that says the window, or SIGINT or SIGTERM, asked the sample to close.</summary>
        private const int WindowClosed = 4;

        /// <summary>The setting of that name among the registered ones, or null.</summary>
        private static object FindSetting(string name)
        {
            for (int i = 0; ; i++)
            {
                object setting = WCfgCore.GetByNum(i);
                if (setting is int)
                    return null;
                var states = setting as WCfgIntCore;
                if (states != null && states.name() == name)
                    return setting;
                var flags = setting as WCfgFlagsCore;
                if (flags != null && flags.name() == name)
                    return setting;
            }
        }

        private static void SetFlag(string name, int flag, bool on)
        {
            var flags = FindSetting(name) as WCfgFlagsCore;
            if (flags == null)
                Console.Error.WriteLine("sample: the setting {0} is missing", name);
            else
                flags.set(flag, on);
        }

        private static void SetState(string name, int state)
        {
            var states = FindSetting(name) as WCfgIntCore;
            if (states == null)
                Console.Error.WriteLine("sample: the setting {0} is missing", name);
            else
                states.setState(state);
        }

        /// <summary>The colour of the sky: night blue, warm twilight near the horizon, day blue above.</summary>
        private static float[] SkyColour(double elevation)
        {
            double day = SmoothStep(-4.0, 20.0, elevation);
            double dusk = Math.Exp(-Math.Pow((elevation - 1.0) / 6.0, 2.0));
            var night = new[] { 0.02, 0.03, 0.08 };
            var noon = new[] { 0.36, 0.58, 0.90 };
            var glow = new[] { 0.75, 0.35, 0.10 };
            var colour = new float[3];
            for (int i = 0; i < 3; i++)
                colour[i] = (float)Math.Min(1.0, night[i] + (noon[i] - night[i]) * day + glow[i] * dusk * (1.0 - 0.6 * day));
            return colour;
        }

        private static double SmoothStep(double from, double to, double x)
        {
            double t = Math.Max(0.0, Math.Min(1.0, (x - from) / (to - from)));
            return t * t * (3.0 - 2.0 * t);
        }

        private static void TakeScreenshot(string file)
        {
            Directory.CreateDirectory(Path.GetDirectoryName(file));
            WGrab.screenShotOne(file);
            Console.WriteLine(File.Exists(file) ? "Wrote the last frame to " + file
                                                : "sample: the frame could not be read back for " + file);
        }

        private static int ReadFromArchive(string archive, string name)
        {
            Console.WriteLine("Dornel sample: mounting {0}", archive);
            if (!File.Exists(archive))
            {
                Console.Error.WriteLine("sample: {0} is missing; ./run makes it (or build the 'assets' target).", archive);
                return 1;
            }
            if (!WSFS.Mount(archive, 0, 0))
            {
                Console.Error.WriteLine("sample: cannot mount {0} (error {1}); ./run makes it again.", archive, WSFS.ErrNo());
                return 1;
            }
            try
            {
                string text = ReadText(name);
                if (text == null)
                {
                    Console.Error.WriteLine("sample: {0} is not in {1} (error {2}); ./run makes it again.", name, archive, WSFS.ErrNo());
                    return 1;
                }
                Console.WriteLine("{0} ({1} bytes):", name, Encoding.UTF8.GetByteCount(text));
                Console.Write(text);
                return 0;
            }
            finally
            {
                WSFS.UnMount(archive);
            }
        }

        /// <summary>The whole file as UTF-8 text, or null when it cannot be opened or read.</summary>
        private static string ReadText(string name)
        {
            long handle = WSFS.open(name, 0);
            if (handle == -1)
                return null;
            try
            {
                var bytes = new MemoryStream();
                var piece = new byte[4096];
                int got;
                while ((got = WSFS.read(handle, piece, 0, piece.Length)) > 0)
                    bytes.Write(piece, 0, got);
                return got < 0 ? null : Encoding.UTF8.GetString(bytes.ToArray());
            }
            finally
            {
                WSFS.close(handle);
            }
        }
    }
}
