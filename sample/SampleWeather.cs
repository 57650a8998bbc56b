// The sample's weather, made through the host's weather object in the host's order: the clouds, the wind
// layers, their finalisation, the thermals, then the fronts. 'noon', 'sunset' and 'night' have fair-weather
// cumulus and a light breeze; 'storm' has heaped cumulus under a strong wind and a thunderstorm front
// ahead of the aircraft. The height fog is the weather's haze: on a fair day a clear boundary layer that
// ends below the highest the aircraft flies, so the ground seen from 3000 m is hazed only far off; in the
// storm a thick, deep haze.
using System;
using dornel.core;
using dornel.GP;

namespace Sample
{
    internal static class SampleWeather
    {
        private const int FairClouds = 2, StormClouds = 3;
        private const int ThunderFront = 1;

        /// <summary>The haze (the height fog, metres): the visibility in the morning ground haze, the visibility
        /// in the air above it, the height up to which the ground haze holds, the height where the air's own
        /// haze begins to thin and where it ends.</summary>
        private const float MorningVisibility = 150, HazeBottom = -10, HazeThins = 35;
        private const float FairVisibility = 40000, FairHazeTop = 2500;
        private const float StormVisibility = 12000, StormHazeTop = 8000;

        internal static WWeather Create(string scene, float timeOfDay)
        {
            bool storm = scene == "storm";
            SetHaze(storm);
            var weather = new WWeather();
            weather.cloudsLoad(storm ? StormClouds : FairClouds, storm ? 900 : 1500);
            var low = storm ? new Point3d(9, 4, 0) : new Point3d(4, 1, 0);
            var high = storm ? new Point3d(18, 6, 0) : new Point3d(9, 3, 0);
            weather.windAddLineFlow(ref low, 0, 3000, storm ? 0.8 : 0.2, 15);
            weather.windAddLineFlow(ref high, 3000, 10000, storm ? 0.5 : 0.1, 10);
            weather.windFinalizeLineFlows();
            weather.windSetCloudThermicParams(storm ? 2.0 : 1.0);
            weather.windSetStartGameTime(timeOfDay);
            weather.windSetLandTemp(storm ? 24.0 : 18.0);
            if (storm)
                AddThunderstorm(weather);
            weather.spritefogLoad();
            weather.weatherSetIsMissionStartingFlg(true);
            var at = new Point3d(0, 0, 500);
            var wind = new Vector3d();
            weather.windGetStatisticalWindOnHeight(at.z, ref wind);
            Console.WriteLine("Weather '{0}': clouds {1}, wind at {2} m ({3:F1}, {4:F1}) m/s", scene,
                              weather.CloudsIsValid() ? "loaded" : "missing", at.z, wind.x, wind.y);
            return weather;
        }

        /// <summary>The haze of the loaded landscape's height fog.</summary>
        private static void SetHaze(bool storm)
        {
            using (var land = new ZEVAN.W_TLandscape(0))
                land.SetFogParam(MorningVisibility, storm ? StormVisibility : FairVisibility, HazeBottom, HazeThins,
                                 storm ? StormHazeTop : FairHazeTop);
        }

        /// <summary>Destroys the clouds and forgets the facade.</summary>
        internal static void Destroy(WWeather weather)
        {
            weather.cloudsDestroy();
            weather.Dispose();
        }

        /// <summary>A thunderstorm 12 km north of the start, 15 by 8 km, from 900 m up to 9 km.</summary>
        private static void AddThunderstorm(WWeather weather)
        {
            weather.frontStartDefinition();
            weather.frontAddWindSpeedData(20, 6, 8, 3, 5, 0.5f, 0.7f, 0.9f);
            weather.frontAddVerticalData(900, 8100);
            weather.frontAddEllipticGeometry(0, 12000, 15000, 8000, 0.4f, 1, 5);
            weather.frontAddAttributes(ThunderFront, true, true, false);
            weather.frontAddCumulusAttributes(3, 8, 5);
            weather.frontStopDefinition();
            int id = weather.frontActivateElliptic();
            Console.WriteLine(id > 0 ? "Thunderstorm front {0} ahead" : "The thunderstorm front was refused", id);
        }
    }
}
