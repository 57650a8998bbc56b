using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class SunTests
    {
        private const double SunLimit = 0.02;
        private const double MoonLimit = 0.05;

        [SetUp]
        public void MapStockAssets()
        {
            TestDevice.MapStockCore();
        }

        private static double Angle(Vector3f a, double[] b)
        {
            double dot = a.x * b[0] + a.y * b[1] + a.z * b[2];
            double cx = a.y * b[2] - a.z * b[1], cy = a.z * b[0] - a.x * b[2], cz = a.x * b[1] - a.y * b[0];
            return Math.Atan2(Math.Sqrt(cx * cx + cy * cy + cz * cz), dot) * 180.0 / Math.PI;
        }

        private struct Case
        {
            public double Latitude, Longitude;
            public int Year, Month, Day;
            public float Hours;
            public double[] Sun, Moon;
        }

        /// The directions ERFA gives (written and checked by the native sky tests).
        private static List<Case> ErfaCases()
        {
            var cases = new List<Case>();
            string path = Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "sun-moon-erfa.txt");
            foreach (string line in File.ReadAllLines(path))
            {
                if (line.Length == 0 || line[0] == '#')
                    continue;
                string[] w = line.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
                Func<int, double> d = i => double.Parse(w[i], CultureInfo.InvariantCulture);
                cases.Add(new Case
                {
                    Latitude = d(0), Longitude = d(1), Year = (int)d(2), Month = (int)d(3), Day = (int)d(4),
                    Hours = (float)d(5), Sun = new[] { d(6), d(7), d(8) }, Moon = new[] { d(9), d(10), d(11) }
                });
            }
            return cases;
        }

        [Test]
        public void UpdateAstronomicMatchesErfaWhateverTheOrder()
        {
            var cases = ErfaCases();
            Assert.GreaterOrEqual(cases.Count, 20);
            var order = new List<int>();
            for (int i = 0; i < cases.Count; i++)
                order.Add(i);
            // forward, backward, then shuffled: the answer may not depend on the dates asked before
            var passes = new List<List<int>> { order, new List<int>(order), new List<int>(order) };
            passes[1].Reverse();
            var random = new Random(42);
            for (int i = passes[2].Count - 1; i > 0; i--)
            {
                int j = random.Next(i + 1);
                int t = passes[2][i];
                passes[2][i] = passes[2][j];
                passes[2][j] = t;
            }
            var sun = new WSun();
            foreach (var pass in passes)
            {
                foreach (int i in pass)
                {
                    Case c = cases[i];
                    sun.updateAstronomic(c.Latitude, c.Longitude, c.Year, c.Month, c.Day, c.Hours);
                    Assert.Less(Angle(sun.ToSun, c.Sun), SunLimit, "sun, line " + i);
                    Assert.Less(Angle(sun.ToMoon, c.Moon), MoonLimit, "moon, line " + i);
                    Assert.AreEqual(-sun.ToSun.x, sun.SunV.x);
                    Assert.AreEqual(-sun.ToSun.z, sun.SunV.z);
                }
            }
        }

        [Test]
        public void MoonIsFullOrNewAtPublishedEclipses()
        {
            // Greatest eclipse, universal time, and a place that saw it.
            var eclipses = new[]
            {
                new { Lat = 45.1, Lon = 24.3, Y = 1999, M = 8, D = 11, H = 11.05f, Full = false },
                new { Lat = 36.97, Lon = -87.67, Y = 2017, M = 8, D = 21, H = 18.43f, Full = false },
                new { Lat = 25.3, Lon = -104.1, Y = 2024, M = 4, D = 8, H = 18.3f, Full = false },
                new { Lat = -0.2, Lon = 11.0, Y = 1919, M = 5, D = 29, H = 13.13f, Full = false },
                new { Lat = 30.0, Lon = -75.0, Y = 2000, M = 1, D = 21, H = 4.73f, Full = true },
                new { Lat = -20.0, Lon = 60.0, Y = 2018, M = 7, D = 27, H = 20.37f, Full = true },
                new { Lat = 35.0, Lon = 139.0, Y = 2022, M = 11, D = 8, H = 10.98f, Full = true },
            };
            var sun = new WSun();
            foreach (var e in eclipses)
            {
                sun.updateAstronomic(e.Lat, e.Lon, e.Y, e.M, e.D, e.H);
                string what = e.Y + "-" + e.M + "-" + e.D;
                if (e.Full)
                    Assert.AreEqual(0.5, sun.MoonPhase, 0.01, what);
                else
                    Assert.Less(Math.Min(sun.MoonPhase, 1 - sun.MoonPhase), 0.01, what);
            }
        }

        [Test]
        public void WaxingMoonIsBelowHalfAndWaningAbove()
        {
            var sun = new WSun();
            sun.updateAstronomic(48.0, 11.0, 2024, 4, 15, 20.0f);  // first quarter on the 15th
            Assert.AreEqual(0.25, sun.MoonPhase, 0.03);
            sun.updateAstronomic(48.0, 11.0, 2024, 5, 1, 11.0f);  // last quarter on the 1st
            Assert.AreEqual(0.75, sun.MoonPhase, 0.03);
        }

        [Test]
        public void UpdateAstronomicKeepsTheMainLightOfSetNative()
        {
            WSun.setNative(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1f, 0.2f, 0.3f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0.7f);
            var sun = new WSun();
            sun.updateAstronomic(0.0, 0.0, 2000, 3, 20, 12.0f);
            float[] s = WSun.NativeState();
            Assert.AreEqual(new[] { 1f, 0f, 0f }, new[] { s[0], s[1], s[2] });
            Assert.AreEqual(new Vector3f(1, 0, 0), sun.ToLight);
            Assert.AreEqual(-s[9], s[3]);
            Assert.AreEqual(-s[11], s[5]);
            Assert.AreEqual(-0.8909f, s[6], 1e-3);  // shadowLightDir still from setNative's light
            Assert.AreEqual(0.1f, s[16]);
            Assert.AreEqual(12.0f, s[28]);
            Assert.Greater(sun.ToSun.z, 0.9f);  // equinox noon on the equator
        }

        [Test]
        public void SetNativeStoresTheValuesAsGiven()
        {
            WSun.setNative(0, 0, 2, 3, 0, 0, 0, 4, 0, 0.25f, 0.5f, 2, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
                           0.9f, 1.5f);
            float[] s = WSun.NativeState();
            Assert.AreEqual(new[] { 0f, 0f, 2f, -0f, -0f, -2f }, new[] { s[0], s[1], s[2], s[3], s[4], s[5] });
            // a light from above is copied into the shadow light unchanged, not normalised
            Assert.AreEqual(new[] { 0f, 0f, -2f }, new[] { s[6], s[7], s[8] });
            Assert.AreEqual(new[] { 3f, 0f, 0f, 0f, 4f, 0f, 1.5f }, new[] { s[9], s[10], s[11], s[12], s[13], s[14], s[15] });
            Assert.AreEqual(new[] { 0.25f, 0.5f, 2f }, new[] { s[16], s[17], s[18] });
            Assert.AreEqual(0.9f, s[27]);
        }

        [Test]
        public void ImpossibleDatesAndPlacesAreRefused()
        {
            var sun = new WSun();
            sun.updateAstronomic(10.0, 10.0, 2010, 6, 1, 12.0f);
            Vector3f before = sun.ToSun;
            var bad = new[]
            {
                new { Lat = 91.0, Lon = 0.0, Y = 2000, M = 1, D = 1, H = 12f, Text = "latitude" },
                new { Lat = double.NaN, Lon = 0.0, Y = 2000, M = 1, D = 1, H = 12f, Text = "latitude" },
                new { Lat = 0.0, Lon = double.PositiveInfinity, Y = 2000, M = 1, D = 1, H = 12f, Text = "longitude" },
                new { Lat = 0.0, Lon = 0.0, Y = 2001, M = 2, D = 29, H = 12f, Text = "date" },
                new { Lat = 0.0, Lon = 0.0, Y = 2000, M = 13, D = 1, H = 12f, Text = "date" },
                new { Lat = 0.0, Lon = 0.0, Y = 2000, M = 1, D = 0, H = 12f, Text = "date" },
                new { Lat = 0.0, Lon = 0.0, Y = 2000, M = 1, D = 1, H = 24.5f, Text = "time of day" },
                new { Lat = 0.0, Lon = 0.0, Y = 20000, M = 1, D = 1, H = 1f, Text = "year" },
            };
            foreach (var b in bad)
            {
                var error = Assert.Throws<NativeException>(() => sun.updateAstronomic(b.Lat, b.Lon, b.Y, b.M, b.D, b.H));
                StringAssert.Contains(b.Text, error.Message);
            }
            Assert.AreEqual(before, sun.ToSun);
            float[] s = WSun.NativeState();
            Assert.AreEqual(before.x, s[9]);
            Assert.AreEqual(12.0f, s[28]);
        }

        [Test]
        public void JulianDayOfCivilDates()
        {
            Assert.AreEqual(2451545.0, WSun.JulianDay(2000, 1, 1, 12.0f));
            Assert.AreEqual(2451544.5, WSun.JulianDay(2000, 1, 1, 0.0f));
            Assert.AreEqual(2451544.5, WSun.JulianDay(1999, 12, 31, 24.0f));
            Assert.AreEqual(2415020.5, WSun.JulianDay(1900, 1, 1, 0.0f));
        }
    }
}
