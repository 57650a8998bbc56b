// The sample's aircraft: a propeller aircraft flown by the keyboard or a joystick, or by itself when nobody
// flies it, with a chase camera behind it and its speed, height and heading on the screen.
//
// Controls: the arrow keys bank (left, right) and pitch (up: nose down, down: nose up); A and Z open and close
// the throttle; a joystick's X and Y axes bank and pitch, its throttle (Z or a slider) sets the power; dragging
// with the left mouse button turns the view around the aircraft. Without input for two seconds the aircraft
// flies a gentle circle of its own.
using System;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace Sample
{
    internal sealed class Flight : IDisposable
    {
        private const string AircraftFile = "$core/3do/plane/plane.him";
        private const string SmokeFile = "$core/3do/sfx/SmokeTrail.eff", LandingLightFile = "$core/3do/sfx/LandingLight.eff";
        private const string ExhaustFile = "$core/3do/sfx/Exhaust.eff";
        private const string TracerFile = "$core/3do/sfx/Tracer.eff", TrailFile = "$core/3do/sfx/Trail.eff";
        // The wing guns fire a stream of tracer rounds; vapour trails stream from the wing tips.
        private const double GunSpan = 2.6, TipSpan = 5.4, MuzzleAhead = 3.0;
        private const double MuzzleSpeed = 700.0, RoundSpacing = 45.0, RoundLength = 24.0;
        private const int RoundsInFlight = 8;
        private const double ExhaustOffset = 2.0;
        private const double TailOffset = 5.0;
        // The landing light sits in the left wing's leading edge, clear of the propeller, so that nothing of the
        // aircraft stands in its beam. The beam is aimed well below the nose: from the chase camera, a beam
        // close to the line of sight would be seen end on, its whole length heaped into one glare over the
        // aircraft; aimed lower, it falls away ahead of the wing. A narrow, faint beam (its colour's alpha is
        // in the effect's file) leaves a bright lamp and a cone fading from it.
        private static readonly Point3d LandingLamp = new Point3d(0.75, 2.2, -0.32);
        private const double LightDownDegrees = 20.0, LightRange = 400.0;
        private const double LightBrightness = 4.0, LightSpread = 0.04, LightThickness = 0.5;
        private const string WireFile = "$core/3do/sfx/cord.eff";
        // The aerial wire runs from the tip of the fin to a mast behind the canopy, in the aircraft's frame.
        private static readonly Point3d WireFin = new Point3d(-4.55, 0.0, 1.74);
        private static readonly Point3d WireMast = new Point3d(-0.55, 0.0, 1.02);
        private const float WireSegment = 0.5f;
        private const int CordFixedInFrame = 1;
        private const double Gravity = 9.81;
        private const double MinSpeed = 35.0, MaxSpeed = 75.0, CruiseSpeed = 55.0;
        private const double MaxBankDegrees = 45.0, MaxPitchDegrees = 20.0;
        private const double BankRate = 40.0, PitchRate = 15.0, ThrottleRate = 0.3;
        private const double AutoBankDegrees = 15.0, IdleSeconds = 2.0;
        private const double MinClearance = 120.0;
        private readonly double cruiseClearance;
        private const double ChaseDistance = 28.0, ChaseHeight = 6.0;
        private const int KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyA = 65, KeyZ = 90;
        private const int AxisX = 32, AxisY = 33, AxisZ = 34, Slider = 38;
        private const uint Yellow = 0xFF40E0FF, Shadow = 0xC0000000;  // bytes r g b a: the device's order
        private const float Left = 16;
        private const double DegreesPerPixel = 0.3;
        private const float BottomMargin = 12;
        private static readonly double[] Origin = { 0, 0, 0 };
        private static readonly float[] Forward = { 0, 0, -1 }, Upward = { 0, 1, 0 };
        private const int MouseDown = 0, MouseUp = 1, MouseMove = 2, LeftButton = 0;

        private readonly HMesh aircraft = new HMesh();
        private WEff3D smoke, landingLight, exhaust, tracer, leftTrail, rightTrail;
        private double gunTime;
        private readonly WEff3D wire;
        private readonly Func<float, float, float> ground;
        private readonly WTTFont font;
        private readonly bool[] held = new bool[600];
        private int joysticks;
        private double stickX, stickY, stickThrottle = -1;
        private double idle = IdleSeconds;
        private bool dragging;
        private int lastX, lastY;
        private double viewYaw, viewPitch;  // the view around the aircraft, degrees

        // The aircraft's state: position in metres (x east, y north, z up), heading in degrees clockwise from
        // north, pitch and bank in degrees, speed in metres a second, throttle 0 .. 1.
        private double x, y, z, heading, pitch, bank, speed = CruiseSpeed, throttle = 0.5;

        internal bool Loaded { get; private set; }

        /// <summary>The aircraft at (startX, startY) on a heading (degrees clockwise from north), cruising at a
        /// clearance (metres) above the ground that ground(x, y) answers; its landing light burns when lightsOn
        /// says it is dark enough.</summary>
        internal Flight(double startX, double startY, double startHeading, double clearance, bool lightsOn,
                        Func<float, float, float> ground)
        {
            this.ground = ground;
            cruiseClearance = clearance;
            x = startX;
            y = startY;
            heading = (startHeading % 360.0 + 360.0) % 360.0;
            z = Ground() + cruiseClearance;
            Loaded = aircraft.load(AircraftFile, null);
            if (!Loaded)
                Console.Error.WriteLine("sample: {0} did not load; {1}", AircraftFile,
                                        aircraft.Loaded ? "the stand-in mesh flies instead" : "nothing is drawn for it");
            wire = MakeWire();
            font = WTTFont.get("sans");
            MakeEffects(lightsOn);
            try
            {
                joysticks = JoyDXImpl.create(1);
            }
            catch (Exception error)
            {
                Console.WriteLine("No joystick: {0}", error.Message);
            }
        }

        public void Dispose()
        {
            JoyDXImpl.destroy();
            if (smoke != null)
                smoke.Dispose();
            if (exhaust != null)
                exhaust.Dispose();
            if (landingLight != null)
                landingLight.Dispose();
            foreach (var effect in new[] { tracer, leftTrail, rightTrail })
            {
                if (effect != null)
                    effect.Dispose();
            }
            if (wire != null)
                wire.Dispose();
            if (font != null)
                font.Dispose();
            aircraft.Dispose();
        }

        /// <summary>The aircraft's place and attitude: the model's nose is its x axis, its left wing the y axis.
        /// A placement's pitch turns the nose down, the flight's pitch climbs.</summary>
        private Loc Placement() { return new Loc(x, y, z, 90.0 - heading, -pitch, bank); }

        /// <summary>A point of the aircraft (metres forward, to the left and up in its own frame) in the world,
        /// with the aircraft's attitude turned further by pitchDown degrees in its own frame.</summary>
        private Loc BodyLoc(Point3d point, double pitchDown)
        {
            Loc body = Placement();
            var at = new Point3d();
            body.transformP(point, ref at);
            var turn = new Orient(0.0, pitchDown, 0.0);
            turn.add(body._O);
            return new Loc(at, turn);
        }

        /// <summary>The aerial wire: a cord fixed between two points of the aircraft, null when its file does
        /// not load.</summary>
        private WEff3D MakeWire()
        {
            WEff3D.initSetLocator(Placement());
            WEff3D.initSetSubType(CordFixedInFrame);
            WEff3D.initSetBoundBox((float)WireFin.x, (float)WireFin.y, (float)WireFin.z, (float)WireMast.x,
                                   (float)WireMast.y, (float)WireMast.z);
            WEff3D.initSetSize(WireSegment);
            try
            {
                return WEff3D.New(WireFile);
            }
            catch (dornel.NativeException error)
            {
                Console.Error.WriteLine("sample: the aerial wire {0} did not load: {1}", WireFile, error.Message);
                return null;
            }
        }

        /// <summary>Reads the keys and the joystick of this frame.</summary>
        internal void ReadInput()
        {
            var key = new KeyboardWinImpl.Msg();
            while (KeyboardWinImpl.getMsg(ref key))
            {
                if ((key.id == 0 || key.id == 1) && key.data >= 0 && key.data < held.Length)
                    held[key.data] = key.id == 0;
            }
            var mouse = new MouseWinImpl.Msg();
            while (MouseWinImpl.getMsg(ref mouse))
            {
                if (mouse.id == MouseDown && mouse.data1 == LeftButton)
                    dragging = true;
                else if (mouse.id == MouseUp && mouse.data1 == LeftButton)
                    dragging = false;
                else if (mouse.id == MouseMove)
                {
                    if (dragging)
                    {
                        viewYaw += (mouse.data1 - lastX) * DegreesPerPixel;
                        viewPitch = Clamp(viewPitch + (mouse.data2 - lastY) * DegreesPerPixel, -60, 60);
                    }
                    lastX = mouse.data1;
                    lastY = mouse.data2;
                }
            }
            var msg = new JoyDXImpl.Msg();
            for (int j = 0; j < joysticks; j++)
            {
                while (JoyDXImpl.getMsg(j, ref msg))
                {
                    if (msg.id == AxisX) stickX = msg.data / 1000.0;
                    else if (msg.id == AxisY) stickY = msg.data / 1000.0;
                    else if (msg.id == AxisZ || msg.id == Slider) stickThrottle = (1000 - msg.data) / 2000.0;
                }
            }
        }

        /// <summary>One step of a simple flight model: the bank turns the aircraft, the pitch climbs.</summary>
        internal void Update(double dt)
        {
            double bankInput = (held[KeyRight] ? 1 : 0) - (held[KeyLeft] ? 1 : 0) + stickX;
            double pitchInput = (held[KeyDown] ? 1 : 0) - (held[KeyUp] ? 1 : 0) - stickY;
            double throttleInput = (held[KeyA] ? 1 : 0) - (held[KeyZ] ? 1 : 0);
            bool input = Math.Abs(bankInput) > 0.05 || Math.Abs(pitchInput) > 0.05 || throttleInput != 0;
            idle = input ? 0 : idle + dt;
            if (idle >= IdleSeconds)
            {
                // Nobody flies: a level circle at cruise power.
                bankInput = Math.Max(-1, Math.Min(1, (AutoBankDegrees - bank) / 10.0));
                pitchInput = Math.Max(-1, Math.Min(1, -pitch / 5.0 + (Ground() + cruiseClearance - z) / 200.0));
                throttle += (0.5 - throttle) * Math.Min(1.0, dt);
            }
            bank = Clamp(bank + Clamp(bankInput, -1, 1) * BankRate * dt, -MaxBankDegrees, MaxBankDegrees);
            if (Math.Abs(bankInput) < 0.05 && idle < IdleSeconds)
                bank -= bank * Math.Min(1.0, dt);  // the aircraft levels its wings when let go
            pitch = Clamp(pitch + Clamp(pitchInput, -1, 1) * PitchRate * dt, -MaxPitchDegrees, MaxPitchDegrees);
            throttle = stickThrottle >= 0 ? stickThrottle : Clamp(throttle + throttleInput * ThrottleRate * dt, 0, 1);
            double wanted = MinSpeed + (MaxSpeed - MinSpeed) * throttle - 15.0 * Math.Sin(Radians(pitch));
            speed += (wanted - speed) * Math.Min(1.0, 0.5 * dt);
            heading += Degrees(Gravity * Math.Tan(Radians(bank)) / speed) * dt;
            heading = (heading % 360.0 + 360.0) % 360.0;
            gunTime += dt;
            double horizontal = speed * Math.Cos(Radians(pitch));
            x += horizontal * Math.Sin(Radians(heading)) * dt;
            y += horizontal * Math.Cos(Radians(heading)) * dt;
            z = Math.Max(Ground() + MinClearance, z + speed * Math.Sin(Radians(pitch)) * dt);
        }

        /// <summary>The chase camera behind and above the aircraft, looking along its heading.</summary>
        internal void PlaceCamera(int width, int height, double fieldOfView)
        {
            double h = Radians(heading + viewYaw);
            double p = Radians(viewPitch);
            double lift = ChaseHeight + ChaseDistance * Math.Sin(p);
            double back = ChaseDistance * Math.Cos(p);
            double[] eye = { x - back * Math.Sin(h), y - back * Math.Cos(h), z + lift };
            double dx = x - eye[0], dy = y - eye[1], dz = z + 2.0 - eye[2];
            double length = Math.Sqrt(dx * dx + dy * dy + dz * dz);
            double nx = dx / length, ny = dy / length, nz = dz / length;
            // The camera's axes must be at right angles: up is the world's up less its share along the nose.
            double ux = -nz * nx, uy = -nz * ny, uz = 1.0 - nz * nz;
            double upLength = Math.Sqrt(ux * ux + uy * uy + uz * uz);
            var nose = new[] { (float)nx, (float)ny, (float)nz };
            var up = new[] { (float)(ux / upLength), (float)(uy / upLength), (float)(uz / upLength) };
            WCamera.SetIndex(-1);
            WCamera.SetViewportCrop(1.0, width, height, 0, 0, width, height, 0, 0, width, height, 0.0f, 1.0f);
            WCamera.SetFOV(fieldOfView, 1.2, 12000.0);
            WCamera.SetCameraPos(eye, nose, up);
        }

        /// <summary>Places the aircraft and lists it, with its effects, in the render world's frame.</summary>
        internal void AddToWorld()
        {
            if (aircraft.Loaded)
            {
                aircraft.setPos(Placement());
                if (aircraft.isPotentiallyVisible())
                    WRenderWorld.AddDynamicHierMeshObj(aircraft, null);
            }
            AddEffects();
        }

        /// <summary>Draws the instruments over the finished picture: called after the exposure (WHDR.end), so the
        /// text keeps its colour in every scene and lies over the clouds. The main camera takes a 2D projection
        /// over the whole window for the flush and gets its perspective back in the next frame's PlaceCamera.</summary>
        internal void DrawInstruments(WRenderContext rc, int width, int height)
        {
            if (font == null)
                return;
            WCamera.SetIndex(-1);
            WCamera.SetOrtho2D(0, width, 0, height, -1, 1);  // the texts' depth 0.5 lies within
            WCamera.SetCameraPos(Origin, Forward, Upward);  // a 2D camera only hands its identity view on
            float line = font.height() + 6;
            float top = BottomMargin + 3 * line;
            Instrument(top, string.Format("IAS {0,4:F0} km/h", speed * 3.6));
            Instrument(top - line, string.Format("ALT {0,5:F0} m", z));
            Instrument(top - 2 * line, string.Format("HDG {0,3:F0}", heading));
            if (idle >= IdleSeconds)
                Instrument(top - 3 * line, "autopilot");
            rc.renderFlush();
        }

        /// <summary>One line of the instruments, with a dark shadow so that it reads over bright fields.</summary>
        private void Instrument(float y, string text)
        {
            font.output(Shadow, Left + 1, y - 1, 0.5f, text, 0, text.Length);
            font.output(Yellow, Left, y, 0.5f, text, 0, text.Length);
        }

        /// <summary>A smoke trail from the tail, the engine's exhaust and, when asked, a landing light under the
        /// nose; a missing file leaves its effect out.</summary>
        private void MakeEffects(bool lightsOn)
        {
            try
            {
                WEff3D.initSetLocator(TailLoc());
                smoke = WEff3D.New(SmokeFile);
                WEff3D.initSetLocator(ExhaustLoc());
                exhaust = WEff3D.New(ExhaustFile);
                tracer = WEff3D.New(TracerFile);
                WEff3D.initSetLocator(WingLoc(-TipSpan));
                leftTrail = WEff3D.New(TrailFile);
                WEff3D.initSetLocator(WingLoc(TipSpan));
                rightTrail = WEff3D.New(TrailFile);
                if (!lightsOn)
                    return;
                WEff3D.initSetLocator(LightLoc());
                landingLight = WEff3D.New(LandingLightFile);
                if (landingLight != null)
                {
                    landingLight.setIntesity((float)LightRange);  // the light's reach in metres
                    landingLight.setData(LightBrightness, LightSpread, LightThickness);
                }
            }
            catch (dornel.NativeException error)
            {
                Console.Error.WriteLine("sample: the aircraft's effects did not load: {0}", error.Message);
            }
        }

        private Loc TailLoc()
        {
            double h = Radians(heading);
            return new Loc(x - TailOffset * Math.Sin(h), y - TailOffset * Math.Cos(h), z, 90.0 - heading, 0, 0);
        }

        /// <summary>Behind the engine, the exhaust's cone pointing backwards.</summary>
        private Loc ExhaustLoc()
        {
            double h = Radians(heading);
            return new Loc(x + ExhaustOffset * Math.Sin(h), y + ExhaustOffset * Math.Cos(h), z - 0.3, 270.0 - heading, 0, 0);
        }

        /// <summary>A point of the wing, span metres to the right of the centre line (negative: left).</summary>
        private Loc WingLoc(double span) { return BodyLoc(new Point3d(0.0, -span, 0.0), 0.0); }

        /// <summary>The rounds in flight from both wing guns, each a streak the shared tracer draws.</summary>
        private void AddTracers()
        {
            double h = Radians(heading), p = Radians(pitch);
            double fx = Math.Sin(h) * Math.Cos(p), fy = Math.Cos(h) * Math.Cos(p), fz = Math.Sin(p);
            double travelled = (gunTime * MuzzleSpeed) % RoundSpacing;
            tracer.PreRender();
            foreach (double span in new[] { -GunSpan, GunSpan })
            {
                Loc gun = WingLoc(span);
                for (int i = 0; i < RoundsInFlight; i++)
                {
                    double d = MuzzleAhead + travelled + i * RoundSpacing;
                    var head = new Point3d(gun._P.x + fx * d, gun._P.y + fy * d, gun._P.z + fz * d);
                    var tail = new Point3d(head.x - fx * RoundLength, head.y - fy * RoundLength, head.z - fz * RoundLength);
                    WRenderWorld.AddDynamicSharedEffObj(tracer, ref head, ref tail);
                }
            }
        }

        private Loc LightLoc() { return BodyLoc(LandingLamp, LightDownDegrees); }

        /// <summary>Moves the effects with the aircraft, steps them and lists them for the frame.</summary>
        private void AddEffects()
        {
            if (smoke != null)
            {
                smoke.setPos(TailLoc());
                smoke.PreRender();
                WRenderWorld.AddDynamicEffObj(smoke);
            }
            if (exhaust != null)
            {
                exhaust.setPos(ExhaustLoc());
                exhaust.PreRender();
                WRenderWorld.AddDynamicEffObj(exhaust);
            }
            if (tracer != null)
                AddTracers();
            if (leftTrail != null && rightTrail != null)
            {
                leftTrail.setPos(WingLoc(-TipSpan));
                rightTrail.setPos(WingLoc(TipSpan));
                leftTrail.PreRender();
                rightTrail.PreRender();
                WRenderWorld.AddDynamicEffObj(leftTrail);
                WRenderWorld.AddDynamicEffObj(rightTrail);
            }
            if (landingLight != null)
            {
                landingLight.setPos(LightLoc());
                landingLight.PreRender();
                WRenderWorld.AddDynamicEffObj(landingLight);
            }
            if (wire != null)
            {
                wire.setPos(Placement());
                if (wire.PreRender() != 0)
                    WRenderWorld.AddDynamicEffObj(wire);
            }
        }

        /// <summary>The ground under the aircraft; the sea's level where there is no map.</summary>
        private double Ground()
        {
            return Math.Max(0.0, ground((float)x, (float)y));
        }

        private static double Clamp(double v, double low, double high) { return Math.Max(low, Math.Min(high, v)); }
        private static double Radians(double degrees) { return degrees * Math.PI / 180.0; }
        private static double Degrees(double radians) { return radians * 180.0 / Math.PI; }
    }
}
