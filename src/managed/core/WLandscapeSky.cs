// The landscape's sky operations: the sun glare of the current sky. The rest of the landscape's managed
// interface joins this class.
namespace dornel.core
{
    public partial class WLandscape
    {
        /// <summary>Measures how much of the sun is visible and draws its glare; nothing without a sky.
        /// The four values are handed to the sky, which does not use them.</summary>
        public static void renderSunGlare(bool drawGlare, double curGlare, bool drawSun, double curSun)
        {
            Native.WLandscape_renderSunGlare(drawGlare, curGlare, drawSun, curSun);
        }
    }
}
