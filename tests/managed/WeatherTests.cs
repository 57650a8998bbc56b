using System;
using NUnit.Framework;
using dornel.core;
using dornel.GP;

namespace dornel.tests
{
    [TestFixture]
    public class WeatherTests
    {
        private WWeather weather;

        [SetUp]
        public void Begin()
        {
            weather = new WWeather();
            weather.cloudsDestroy();
            weather.weatherClearWeatherInfo();
            weather.SendResetToQVCore();
        }

        [TearDown]
        public void End()
        {
            weather = new WWeather();
            weather.cloudsDestroy();
            weather.weatherClearWeatherInfo();
            weather.SendResetToQVCore();
            weather.weatherSetIsMissionStartingFlg(false);
        }

        [Test]
        public void WithoutCloudsEveryQueryAnswersClearSky()
        {
            var a = new Point3d(0, 0, 100);
            var b = new Point3d(5000, 5000, 4000);
            Assert.AreEqual(1.0, weather.cloudsGetVisibility(ref a, ref b));
            Assert.AreEqual(1.0f, weather.weatherAskVisibilityOnHeight(300));
            Assert.IsFalse(weather.CloudsIsValid());
            Assert.IsFalse(weather.cloudsLoaded());
            float density = 0.5f;
            Assert.IsFalse(weather.cloudsIsInCloud(ref a, ref density));
            Assert.AreEqual(0.5f, density);
            var wind = new Vector3d(7, 7, 7);
            Assert.IsFalse(weather.windGetWindInPointLOD2(ref a, ref wind));
            Assert.AreEqual(new Vector3d(0, 0, 0), wind);
            var pos = new Point3d(3, 3, 3);
            Assert.IsFalse(weather.cloudsGetRandomCloudPos(ref pos));
            Assert.AreEqual(new Point3d(0, 0, 0), pos);
            float x = 4, y = 5;
            weather.weatherGetBaseShifts(ref x, ref y);
            Assert.AreEqual(0.0f, x);
            Assert.AreEqual(0.0f, y);
        }

        [Test]
        public void CloudsLoadAndDestroyAreRemembered()
        {
            Assert.AreNotEqual(0, weather.cloudsLoad(2, 1500));
            Assert.IsTrue(weather.cloudsLoaded());
            Assert.IsTrue(weather.CloudsIsValid());
            Assert.IsTrue(weather.CloudsIsCloudsShowed());
            weather.CloudsShowClouds(false);
            Assert.IsFalse(weather.CloudsIsCloudsShowed());
            weather.cloudsDestroy();
            Assert.IsFalse(weather.cloudsLoaded());
            Assert.IsFalse(weather.CloudsIsValid());
        }

        [Test]
        public void TheStatisticalWindAnswersEveryQueryButTheParticlesOne()
        {
            weather.cloudsLoad(1, 1000);
            var flow = new Point3d(6, -8, 0);
            Assert.Greater(weather.windAddLineFlow(ref flow, 0, 4000, 0, 0), 0);
            var none = new Point3d(0, 0, 0);
            Assert.AreEqual(0, weather.windAddLineFlow(ref none, 0, 4000, 0, 0));
            weather.windFinalizeLineFlows();
            weather.windSetStartGameTime(15);
            var at = new Point3d(100, 100, 800);
            var wind = new Vector3d();
            Assert.IsTrue(weather.windGetWindInPointLODMAX(ref at, ref wind));
            Assert.AreEqual(6.0, wind.x, 1e-5);
            Assert.AreEqual(-8.0, wind.y, 1e-5);
            var viaLod1 = new Vector3d();
            Assert.IsTrue(weather.windGetWindInPointLOD1(ref at, ref viaLod1));
            Assert.AreEqual(wind, viaLod1);
            Assert.IsTrue(weather.windGetWindInPointLOD2(ref at, ref wind));
            weather.windSetLandTemp(15.0);
            Assert.AreEqual(15.0 - 0.0065 * 2000, weather.weatherAskTemperatureOnHeight(2000), 1e-9);
        }

        [Test]
        public void AFrontIsDefinedActivatedAndDeletedById()
        {
            weather.cloudsLoad(1, 1000);
            Assert.IsTrue(weather.frontStartDefinition());
            Assert.IsTrue(weather.frontAddWindSpeedData(20, 4, 6, 2, 3, 0.5f, 0.7f, 0.9f));
            Assert.IsTrue(weather.frontAddVerticalData(900, 6000));
            Assert.IsTrue(weather.frontAddEllipticGeometry(0, 8000, 15000, 8000, 0.3f, 1, 4));
            Assert.IsTrue(weather.frontAddAttributes(1, true, true, false));
            Assert.IsTrue(weather.frontAddCumulusAttributes(2, 10, 5));
            weather.frontStopDefinition();
            int id = weather.frontActivateElliptic();
            Assert.Greater(id, 0);
            Assert.IsTrue(weather.weatherSetShiftsByID(id, 50, 60));
            float x = 0, y = 0;
            Assert.IsTrue(weather.weatherGetShiftsByID(id, ref x, ref y));
            Assert.AreEqual(50.0f, x);
            Assert.AreEqual(60.0f, y);
            Assert.IsTrue(weather.frontDeleteSystemByID(id));
            Assert.IsFalse(weather.frontDeleteSystemByID(id));
            Assert.IsFalse(weather.frontAddVerticalData(1, 2));
        }

        [Test]
        public void SpriteFogIsLoadedOnce()
        {
            weather.spritefogLoad();
            Assert.IsFalse(weather.spritefogLoad());
            weather.spritefogSetShow(true);
            Assert.IsTrue(weather.spritefogIsShowed());
            weather.spritefogSetShow(false);
            Assert.IsFalse(weather.spritefogIsShowed());
        }

        [Test]
        public void ADisposedWrapperRefusesCallsButShowingIsSkipped()
        {
            var w = new WWeather();
            w.Dispose();
            Assert.AreEqual(IntPtr.Zero, w.m_piQVWeather);
            w.CloudsShowClouds(true);
            Assert.Throws<NativeException>(() => w.CloudsIsValid());
        }
    }
}
