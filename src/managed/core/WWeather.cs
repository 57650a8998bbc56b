// The host's view of the weather: clouds, wind flows, fronts and sprite fog, each method one operation of the
// native weather facade. The facade lives as long as the library; this wrapper only forgets its handle.
using System;
using dornel.GP;

namespace dornel.core
{
    public class WWeather : IDisposable
    {
        private const int WindFloats = 5;

        /// <summary>The native facade, or IntPtr.Zero after Dispose.</summary>
        public IntPtr m_piQVWeather;
        public bool bCloudsLoaded;

        public WWeather()
        {
            m_piQVWeather = Native.WWeather_GetIWeather();
            bCloudsLoaded = false;
        }

        /// <summary>The finaliser forgets the handle; the facade itself is never destroyed here.</summary>
        ~WWeather()
        {
            m_piQVWeather = IntPtr.Zero;
        }

        public void Dispose()
        {
            m_piQVWeather = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public void SendResetToQVCore() { Native.WWeather_SendResetToQVCore(m_piQVWeather); }

        /// <summary>Creates the clouds of a type at a height (metres); the result is not 0 on success.</summary>
        public int cloudsLoad(int iType, int iHeight)
        {
            int result = Native.WWeather_cloudsLoad(m_piQVWeather, iType, iHeight);
            bCloudsLoaded = result != 0;
            return result;
        }

        public bool cloudsLoaded() { return bCloudsLoaded; }

        public void cloudsDestroy()
        {
            Native.WWeather_cloudsDestroy(m_piQVWeather);
            bCloudsLoaded = false;
        }

        public void cloudsSetType(int iType) { Native.WWeather_cloudsSetType(m_piQVWeather, iType); }

        public void cloudsSetHeight(double dHeight) { Native.WWeather_cloudsSetHeight(m_piQVWeather, (float)dHeight); }

        /// <summary>A random point inside a thunder cloud near the camera; the point is written also on failure.</summary>
        public bool cloudsGetRandomCloudPos(ref Point3d pos)
        {
            var p = new float[3];
            bool found = Native.WWeather_cloudsGetRandomCloudPos(m_piQVWeather, p);
            pos = new Point3d(p[0], p[1], p[2]);
            return found;
        }

        /// <summary>Transmission through the clouds between two points: 1 clear, 0 opaque.</summary>
        public double cloudsGetVisibility(ref Point3d p1, ref Point3d p2)
        {
            return Native.WWeather_cloudsGetVisibility(m_piQVWeather, (float)p1.x, (float)p1.y, (float)p1.z,
                                                       (float)p2.x, (float)p2.y, (float)p2.z);
        }

        public bool CloudsIsCloudsShowed() { return Native.WWeather_CloudsIsCloudsShowed(m_piQVWeather); }

        public void CloudsShowClouds(bool isShow)
        {
            if (m_piQVWeather != IntPtr.Zero)
                Native.WWeather_CloudsShowClouds(m_piQVWeather, isShow);
        }

        public bool CloudsIsValid() { return Native.WWeather_CloudsIsValid(m_piQVWeather); }

        /// <summary>Whether the point is in cloud (density at least 0.05); fDensity receives the density.</summary>
        public bool cloudsIsInCloud(ref Point3d pos, ref float fDensity)
        {
            return Native.WWeather_cloudsIsInCloud(m_piQVWeather, pos.x, pos.y, pos.z, ref fDensity);
        }

        /// <summary>A wind layer of the vector's speed and direction between two heights; its id, or 0.</summary>
        public int windAddLineFlow(ref Point3d wind, double dBottom, double dTop, double dGustPow, double dGustAngle)
        {
            return Native.WWeather_windAddLineFlow(m_piQVWeather, (float)wind.x, (float)wind.y, (float)wind.z,
                                                   (float)dBottom, (float)dTop, (float)dGustPow, (float)dGustAngle);
        }

        public void windFinalizeLineFlows() { Native.WWeather_windFinalizeLineFlows(m_piQVWeather); }

        public bool windSetCloudThermicParams(double dThermicPower)
        {
            return Native.WWeather_windSetCloudThermicParams(m_piQVWeather, (float)dThermicPower);
        }

        public bool windSetBreezeParams(double dBreezePower)
        {
            return Native.WWeather_windSetBreezeParams(m_piQVWeather, (float)dBreezePower);
        }

        /// <summary>The wind at a point (flows, thermals, fronts); zero and false without clouds.</summary>
        public bool windGetWindInPointLOD2(ref Point3d pos, ref Vector3d wind)
        {
            var r = new float[WindFloats];
            bool ok = Native.WWeather_windGetWindInPointLOD2(m_piQVWeather, (float)pos.x, (float)pos.y, (float)pos.z, r);
            wind = new Vector3d(r[0], r[1], r[2]);
            return ok;
        }

        /// <summary>The statistical wind at the point's height.</summary>
        public bool windGetWindInPointLODMAX(ref Point3d pos, ref Vector3d wind)
        {
            return windGetStatisticalWindOnHeight(pos.z, ref wind);
        }

        /// <summary>The statistical wind at the point's height.</summary>
        public bool windGetWindInPointLOD1(ref Point3d pos, ref Vector3d wind)
        {
            return windGetStatisticalWindOnHeight(pos.z, ref wind);
        }

        /// <summary>The statistical wind at the point's height.</summary>
        public bool windGetWindInPointLOD3(ref Point3d pos, ref Vector3d wind)
        {
            return windGetStatisticalWindOnHeight(pos.z, ref wind);
        }

        public bool windGetStatisticalWindOnHeight(double dHeight, ref Vector3d wind)
        {
            var r = new float[WindFloats];
            bool ok = Native.WWeather_windGetStatisticalWindOnHeight(m_piQVWeather, (float)dHeight, r);
            wind = new Vector3d(r[0], r[1], r[2]);
            return ok;
        }

        /// <summary>The hour of the day at game time 0.</summary>
        public void windSetStartGameTime(double dStartGameTime)
        {
            Native.WWeather_windSetStartGameTime(m_piQVWeather, (float)dStartGameTime);
        }

        public void windSetLandTemp(double dTemperature) { Native.WWeather_windSetLandTemp(m_piQVWeather, dTemperature); }

        public bool frontStartDefinition() { return Native.WWeather_frontStartDefinition(m_piQVWeather); }

        public void frontStopDefinition() { Native.WWeather_frontStopDefinition(m_piQVWeather); }

        public bool frontAddWindSpeedData(float fMaxHorSpeedNear, float fMaxVertSpeedUp, float fMaxVertSpeedDown,
                                          float fMaxTurbInClouds, float fMaxTurbInSquallZone, float fZone0Bound,
                                          float fZone1Bound, float fZone2Bound)
        {
            return Native.WWeather_frontAddWindSpeedData(m_piQVWeather, fMaxHorSpeedNear, fMaxVertSpeedUp,
                                                         fMaxVertSpeedDown, fMaxTurbInClouds, fMaxTurbInSquallZone,
                                                         fZone0Bound, fZone1Bound, fZone2Bound);
        }

        public bool frontAddVerticalData(float fBaseHeight, float fThickness)
        {
            return Native.WWeather_frontAddVerticalData(m_piQVWeather, fBaseHeight, fThickness);
        }

        public bool frontAddEllipticGeometry(float fCenterX, float fCenterY, float fA, float fB, float fRotAngle,
                                             int nFlatLayers, int nMaxLayers)
        {
            return Native.WWeather_frontAddEllipticGeometry(m_piQVWeather, fCenterX, fCenterY, fA, fB, fRotAngle,
                                                            nFlatLayers, nMaxLayers);
        }

        public bool frontAddAttributes(int iGenType, bool isRain, bool isThunder, bool isDynamicEnabled)
        {
            return Native.WWeather_frontAddAttributes(m_piQVWeather, iGenType, isRain, isThunder, isDynamicEnabled);
        }

        /// <summary>The middle cloud size is a grade: grade x 40 + 100 metres.</summary>
        public bool frontAddCumulusAttributes(int bThermalIntencity, int bCloudDensity, int bMiddleCloudSize)
        {
            return Native.WWeather_frontAddCumulusAttributes(m_piQVWeather, bThermalIntencity,
                                                             (float)(bMiddleCloudSize * 40.0 + 100.0), bCloudDensity);
        }

        public bool frontAddFlatDensityData(int iDensity) { return Native.WWeather_frontAddFlatDensityData(m_piQVWeather, iDensity); }

        /// <summary>The id of the new front system, or 0.</summary>
        public int frontActivateElliptic() { return Native.WWeather_frontActivateElliptic(m_piQVWeather); }

        /// <summary>Deletes a front system; whether one had that id.</summary>
        public bool frontDeleteSystemByID(int id) { return Native.WWeather_frontDeleteSystemByID(m_piQVWeather, id); }

        public bool spritefogIsShowed() { return Native.WWeather_spritefogIsShowed(m_piQVWeather); }

        public bool spritefogLoad() { return Native.WWeather_spritefogLoad(m_piQVWeather); }

        public bool spritefogPreRender() { return Native.WWeather_spritefogPreRender(m_piQVWeather) != 0; }

        public void spritefogRender() { Native.WWeather_spritefogRender(m_piQVWeather); }

        public void spritefogSetShow(bool isShow) { Native.WWeather_spritefogSetShow(m_piQVWeather, isShow); }

        public void weatherSetCamInHangarFlg(bool isInHangar) { Native.WWeather_weatherSetCamInHangarFlg(m_piQVWeather, isInHangar); }

        public void weatherClearWeatherInfo() { Native.WWeather_weatherClearWeatherInfo(m_piQVWeather); }

        public void weatherGetBaseShifts(ref float fShiftX, ref float fShiftY)
        {
            Native.WWeather_weatherGetBaseShifts(m_piQVWeather, ref fShiftX, ref fShiftY);
        }

        public void weatherSetBaseShifts(float fShiftX, float fShiftY)
        {
            Native.WWeather_weatherSetBaseShifts(m_piQVWeather, fShiftX, fShiftY);
        }

        public bool weatherSetShiftsByID(int id, float fShiftX, float fShiftY)
        {
            return Native.WWeather_weatherSetShiftsByID(m_piQVWeather, id, fShiftX, fShiftY);
        }

        public bool weatherGetShiftsByID(int id, ref float fShiftX, ref float fShiftY)
        {
            return Native.WWeather_weatherGetShiftsByID(m_piQVWeather, id, ref fShiftX, ref fShiftY);
        }

        public void weatherSetIsMissionStartingFlg(bool isMisStarting)
        {
            Native.WWeather_weatherSetIsMissionStartingFlg(m_piQVWeather, isMisStarting);
        }

        internal bool weatherGetIsMissionStartingFlg() { return Native.WWeather_weatherGetIsMissionStartingFlg(m_piQVWeather); }

        public float weatherAskVisibilityOnHeight(float fHeight)
        {
            return Native.WWeather_weatherAskVisibilityOnHeight(m_piQVWeather, fHeight);
        }

        public double weatherAskTemperatureOnHeight(double dHeight)
        {
            return Native.WWeather_weatherAskTemperatureOnHeight(m_piQVWeather, dHeight);
        }
    }
}
