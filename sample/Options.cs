// The sample's command line.
using System;
using System.Globalization;
using System.IO;

namespace Sample
{
    internal sealed class Options
    {
        internal const string Usage =
            "usage: sample.exe [options]\n" +
            "  --scene NAME       what to show: 'noon' (default), 'sunset' or 'night' in fair weather, or 'storm'\n" +
            "  --frames N         frames to draw (default: 600 in a window, 40 without a display)\n" +
            "  --size WxH         the frame's size in pixels (default 1280x720)\n" +
            "  --time HH:MM       the time of day, universal time (default: the scene's)\n" +
            "  --altitude M       the height above the ground the aircraft keeps, 150 to 3000 m (default 300)\n" +
            "  --screenshot FILE  write the last frame to FILE (BMP); without a display out/frame.bmp\n" +
            "  --frame-times FILE write each frame's wall time in milliseconds to FILE, one a line\n" +
            "  --assets FOLDER    the stock assets (default: the assets folder beside bin/)\n" +
            "  --help             this text\n" +
            "controls (with a display): arrow keys bank and pitch, A and Z throttle; a joystick's stick and throttle\n" +
            "do the same; drag with the left mouse button to look around. Without input the aircraft flies a\n" +
            "circle by itself.";

        /// <summary>The scenes, their times of day (universal time; the sample flies at 14.5 degrees east,
        /// where the sun stands highest near 11:00) and the headings the aircraft starts on (degrees clockwise
        /// from north). At sunset it flies away from the low sun in the north-west, which then stands behind the
        /// chase camera's right shoulder and lights the side of the aircraft the camera sees (toward the sun the
        /// camera would see the aircraft's shaded side against the glow). At night it flies toward the half
        /// moon, low in the west-south-west at 21:30.</summary>
        private static readonly string[] Scenes = { "noon", "sunset", "night", "storm" };
        private static readonly float[] SceneTimes = { 11.0f, 18.4f, 21.5f, 15.0f };
        private static readonly double[] SceneHeadings = { 0, 160, 252, 0 };

        internal string Scene = "noon";
        internal int Frames = -1;
        internal int Width = 1280;
        internal int Height = 720;
        internal float TimeOfDay = -1;
        internal double Heading;
        internal double Altitude = 300.0;
        internal string Screenshot;
        internal string FrameTimes;
        internal string Assets = Path.GetFullPath(Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "..", "assets"));
        internal bool Help;

        /// <summary>The options, or null after writing what is wrong to the error stream.</summary>
        internal static Options Parse(string[] args)
        {
            var options = new Options();
            for (int i = 0; i < args.Length; i++)
            {
                string option = args[i];
                if (option == "--help" || option == "-h")
                {
                    options.Help = true;
                    continue;
                }
                if (i + 1 >= args.Length)
                    return Refuse(option, "needs a value");
                string value = args[++i];
                switch (option)
                {
                    case "--scene":
                        if (Array.IndexOf(Scenes, value) < 0)
                            return Refuse(option, "knows the scenes 'noon', 'sunset', 'night' and 'storm'");
                        options.Scene = value;
                        break;
                    case "--altitude":
                        if (!double.TryParse(value, NumberStyles.Float, CultureInfo.InvariantCulture, out options.Altitude) ||
                            !(options.Altitude >= 150 && options.Altitude <= 3000))
                            return Refuse(option, "takes a height in metres from 150 to 3000");
                        break;
                    case "--frames":
                        if (!int.TryParse(value, NumberStyles.None, CultureInfo.InvariantCulture, out options.Frames) ||
                            options.Frames < 1)
                            return Refuse(option, "takes a whole number of frames, at least 1");
                        break;
                    case "--size":
                        if (!ParseSize(value, out options.Width, out options.Height))
                            return Refuse(option, "takes WIDTHxHEIGHT, each from 16 to 8192, such as 1280x720");
                        break;
                    case "--time":
                        if (!ParseTime(value, out options.TimeOfDay))
                            return Refuse(option, "takes HH:MM from 00:00 to 23:59");
                        break;
                    case "--screenshot":
                        options.Screenshot = Path.GetFullPath(value);
                        break;
                    case "--frame-times":
                        options.FrameTimes = Path.GetFullPath(value);
                        break;
                    case "--assets":
                        options.Assets = Path.GetFullPath(value);
                        break;
                    default:
                        Console.Error.WriteLine("sample: unknown option '{0}'\n{1}", option, Usage);
                        return null;
                }
            }
            int scene = Array.IndexOf(Scenes, options.Scene);
            if (options.TimeOfDay < 0)
                options.TimeOfDay = SceneTimes[scene];
            options.Heading = SceneHeadings[scene];
            return options;
        }

        private static Options Refuse(string option, string why)
        {
            Console.Error.WriteLine("sample: {0} {1}\n{2}", option, why, Usage);
            return null;
        }

        private static bool ParseSize(string text, out int width, out int height)
        {
            width = height = 0;
            string[] parts = text.Split('x');
            return parts.Length == 2 &&
                   int.TryParse(parts[0], NumberStyles.None, CultureInfo.InvariantCulture, out width) &&
                   int.TryParse(parts[1], NumberStyles.None, CultureInfo.InvariantCulture, out height) &&
                   width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
        }

        private static bool ParseTime(string text, out float hours)
        {
            hours = 0;
            string[] parts = text.Split(':');
            int h, m;
            if (parts.Length != 2 ||
                !int.TryParse(parts[0], NumberStyles.None, CultureInfo.InvariantCulture, out h) ||
                !int.TryParse(parts[1], NumberStyles.None, CultureInfo.InvariantCulture, out m) ||
                h > 23 || m > 59)
                return false;
            hours = h + m / 60.0f;
            return true;
        }
    }
}
