// Precomputed atmospheric scattering after Bruneton and Neyret, "Precomputed Atmospheric Scattering"
// (Eurographics Symposium on Rendering 2008): the table look-ups and the light they give. Distances in
// kilometres, radii from the planet's centre; the camera position "c" arrives in metres.
//
// Tables (their texel layout is the one the asset generator writes; the first and last texel of an axis
// hold its end values):
//   transmittanceSampler 256 x 64: x the view zenith cosine (mapped), y the altitude (square root mapped);
//   irradianceSampler 64 x 16: x the sun zenith cosine, y the altitude; light reaching the ground from the
//     sky (not the sun itself);
//   inscatterSampler 256 x 128 x 32: x 8 sun-view angles of 32 sun zenith cosines each, y the view zenith
//     cosine (ground rays below, sky rays above), z the altitude; rgb Rayleigh and a Mie's red channel,
//     without their phase functions.
#ifndef DORNEL_NEWSKY_COMMON
#define DORNEL_NEWSKY_COMMON

static const float Rg = 6360.0;
static const float Rt = 6420.0;
static const float RL = 6421.0;
static const float kSunIntensity = 20.0;
static const float kGroundAlbedo = 0.1;
static const float kPi = 3.14159265;

static const float TRANSMITTANCE_W = 256.0;
static const float TRANSMITTANCE_H = 64.0;
static const float SKY_W = 64.0;
static const float SKY_H = 16.0;
static const float RES_R = 32.0;
static const float RES_MU = 128.0;
static const float RES_MU_S = 32.0;
static const float RES_NU = 8.0;

#ifndef DORNEL_GLOBAL_HLSL
// The scattering constants; a shader that includes the global buffer first reads them from there.
float HR;
float HM;
float3 betaR;
float3 betaMSca;
float3 betaMEx;
float mieG;
#endif

sampler2D transmittanceSampler;
sampler2D irradianceSampler;
sampler3D inscatterSampler;

// Texture coordinate of a value u in 0..1 on an axis of n texels whose end texels hold the ends.
float edgeCoord(float u, float n) {
    return (saturate(u) * (n - 1.0) + 0.5) / n;
}

float2 transmittanceUV(float r, float mu) {
    const float ur = sqrt(max(r - Rg, 0.0) / (Rt - Rg));
    const float umu = atan((mu + 0.15) / (1.0 + 0.15) * tan(1.5)) / 1.5;
    return float2(edgeCoord(umu, TRANSMITTANCE_W), edgeCoord(ur, TRANSMITTANCE_H));
}

// Transmittance from altitude r along a ray of zenith cosine mu to the top of the atmosphere.
float3 transmittance(float r, float mu) {
    return tex2Dlod(transmittanceSampler, float4(transmittanceUV(r, mu), 0, 0)).rgb;
}

// Distance to the ground along a ray, or a negative value when it does not hit. The nearer root of the
// quadratic is taken as c / (b + sqrt(b^2 - c)), which keeps its precision a few metres above the ground.
float groundDistance(float r, float mu) {
    const float c = (r - Rg) * (r + Rg);
    const float b = -r * mu;
    const float d = b * b - c;
    return d >= 0.0 && mu < 0.0 ? c / max(b + sqrt(d), 1e-9) : -1.0;
}

// Distance to the top of the atmosphere along a ray that starts inside it.
float topDistance(float r, float mu) {
    return -r * mu + sqrt(max(r * r * (mu * mu - 1.0) + RL * RL, 0.0));
}

// Transmittance between two points of one ray: x (altitude r, cosine mu) and the point at distance d.
float3 transmittanceBetween(float r, float mu, float d) {
    const float r1 = sqrt(r * r + d * d + 2.0 * r * mu * d);
    const float mu1 = (r * mu + d) / r1;
    if (mu > 0.0) {
        return min(transmittance(r, mu) / max(transmittance(r1, mu1), 1e-6), 1.0);
    }
    return min(transmittance(r1, -mu1) / max(transmittance(r, -mu), 1e-6), 1.0);
}

// Transmittance toward the sun, zero below the horizon.
float3 sunTransmittance(float r, float muS) {
    return groundDistance(r, muS) > 0.0 ? float3(0, 0, 0) : transmittance(r, muS);
}

float3 skyIrradiance(float r, float muS) {
    const float2 uv = float2(edgeCoord((muS + 0.2) / 1.2, SKY_W), edgeCoord((r - Rg) / (Rt - Rg), SKY_H));
    return tex2Dlod(irradianceSampler, float4(uv, 0, 0)).rgb;
}

// The table's lowest layer lies 10 m above the ground. A point below it (the far ground lies on the sphere
// itself) is read there: r * r - Rg * Rg keeps no digit of a few metres' height at the planet's radius, and
// the view coordinate of a ray toward the ground divides by its root.
static const float kLowestLayer = Rg + 0.01;

float4 inscatterTable(float r, float mu, float muS, float nu) {
    const float H = sqrt(Rt * Rt - Rg * Rg);
    r = max(r, kLowestLayer);
    const float rho2 = (r - Rg) * (r + Rg);
    const float rho = sqrt(rho2);
    const float rmu = r * mu;
    const float delta = rmu * rmu - rho2;
    const float4 cst = rmu < 0.0 && delta > 0.0 ? float4(1.0, 0.0, 0.0, 0.5 - 0.5 / RES_MU)
                                                : float4(-1.0, H * H, H, 0.5 + 0.5 / RES_MU);
    const float uR = 0.5 / RES_R + rho / H * (1.0 - 1.0 / RES_R);
    const float uMu = cst.w + (rmu * cst.x + sqrt(max(delta + cst.y, 0.0))) / (rho + cst.z) * (0.5 - 1.0 / RES_MU);
    const float uMuS = 0.5 / RES_MU_S +
                       (atan(max(muS, -0.1975) * tan(1.26 * 1.1)) / 1.1 + (1.0 - 0.26)) * 0.5 * (1.0 - 1.0 / RES_MU_S);
    float along = (nu + 1.0) / 2.0 * (RES_NU - 1.0);
    const float uNu = floor(along);
    along -= uNu;
    const float4 a = tex3Dlod(inscatterSampler, float4((uNu + uMuS) / RES_NU, uMu, uR, 0));
    const float4 b = tex3Dlod(inscatterSampler, float4((uNu + uMuS + 1.0) / RES_NU, uMu, uR, 0));
    return a * (1.0 - along) + b * along;
}

float phaseRayleigh(float nu) {
    return 3.0 / (16.0 * kPi) * (1.0 + nu * nu);
}

float phaseMie(float nu) {
    const float g = mieG;
    return 1.5 * 1.0 / (4.0 * kPi) * (1.0 - g * g) * pow(max(1.0 + g * g - 2.0 * g * nu, 1e-4), -1.5) *
           (1.0 + nu * nu) / (2.0 + g * g);
}

// The Mie colour from the stored red channel, by the ratio of the scattering coefficients.
float3 mieOf(float4 rayMie) {
    return rayMie.rgb * rayMie.w / max(rayMie.r, 1e-4) * (betaR.r / max(betaR, 1e-6));
}

// Light scattered toward the eye between a point and the end of its ray (ground or space).
float3 inscatterToEnd(float r, float mu, float muS, float nu) {
    const float4 stored = max(inscatterTable(r, mu, muS, nu), 0.0);
    return max(stored.rgb * phaseRayleigh(nu) + mieOf(stored) * phaseMie(nu), 0.0) * kSunIntensity;
}

// The camera in the atmosphere's frame: the centre below it, z up.
float3 atmosphereEye(float3 cameraMetres) {
    return float3(0.0, 0.0, Rg + max(cameraMetres.z * 0.001, 0.001));
}

// Light between x (altitude r, cosines mu, muS, nu) and the point at distance d of its ray: the light to
// the ray's end less what comes from beyond that point, seen through the stretch between them.
float3 inscatterBetween(float r, float mu, float muS, float nu, float d, float3 extinction) {
    const float r1 = sqrt(r * r + d * d + 2.0 * r * mu * d);
    const float mu1 = (r * mu + d) / r1;
    const float muS1 = (r * muS + d * nu) / r1;
    return max(inscatterToEnd(r, mu, muS, nu) - extinction * inscatterToEnd(r1, mu1, muS1, nu), 0.0);
}

static const float kHorizonBand = 0.004;  // cosines this close to the horizon are interpolated across it

// Light scattered toward the eye at x along v before distance d (d < 0: to the end of the ray), and the
// transmittance over that stretch. s is the unit vector toward the sun. Near the horizon the table's two
// halves meet and the difference of two look-ups is unreliable, so a ray within the band takes the mix
// of the rays at its edges.
float3 inscatterAlong(float3 x, float3 v, float3 s, float d, out float3 extinction) {
    float r = length(x);
    float mu = dot(x, v) / r;
    const float toTop = -r * mu - sqrt(max(r * r * (mu * mu - 1.0) + Rt * Rt, 0.0));
    if (toTop > 0.0) {
        // Above the atmosphere: start where the ray enters it.
        x += toTop * v;
        d -= toTop;
        mu = (r * mu + toTop) / Rt;
        r = Rt;
    }
    extinction = float3(1, 1, 1);
    if (r > RL) {
        return float3(0, 0, 0);
    }
    const float nu = dot(v, s);
    const float muS = dot(x, s) / r;
    const float horizon = -sqrt(max(1.0 - (Rg / r) * (Rg / r), 0.0));
    if (d <= 0.0) {
        const float ground = groundDistance(r, mu);
        extinction = ground > 0.0 ? transmittanceBetween(r, mu, ground) : transmittance(r, mu);
        return inscatterToEnd(r, mu, muS, nu);
    }
    extinction = transmittanceBetween(r, mu, d);
    if (abs(mu - horizon) >= kHorizonBand) {
        return inscatterBetween(r, mu, muS, nu, d, extinction);
    }
    const float below = horizon - kHorizonBand, above = horizon + kHorizonBand;
    const float3 lightBelow = inscatterBetween(r, below, muS, nu, d, transmittanceBetween(r, below, d));
    const float3 lightAbove = inscatterBetween(r, above, muS, nu, d, transmittanceBetween(r, above, d));
    return lerp(lightBelow, lightAbove, (mu - below) / (2.0 * kHorizonBand));
}

// The sun's light reaching the ground and the sky's, for a surface of normal n at x, each weighted by the
// share of it that gets through what lies above (1 and 1 under a clear sky).
float3 groundLightShared(float3 x, float3 n, float3 s, float shadow, float3 sunShare, float3 skyShare) {
    const float r = length(x);
    const float muS = dot(x, s) / r;
    const float3 sun = sunTransmittance(r, muS) * max(dot(n, s), 0.0) * shadow;
    return (sun * sunShare + skyIrradiance(r, muS) * skyShare) * kSunIntensity / kPi;
}

float3 groundLight(float3 x, float3 n, float3 s, float shadow) {
    return groundLightShared(x, n, s, shadow, float3(1, 1, 1), float3(1, 1, 1));
}

// The view ray of a pixel: origin (metres, world) and direction from the inverse projection and view.
void pixelRay(float2 ndc, float4x4 projInv, float4x4 viewInv, out float3 origin, out float3 direction) {
    float4 nearPoint = mul(projInv, float4(ndc, 1.0, 1.0));
    float4 farPoint = mul(projInv, float4(ndc, 0.5, 1.0));
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    origin = mul(viewInv, float4(nearPoint.xyz, 1.0)).xyz;
    direction = normalize(mul(viewInv, float4(farPoint.xyz - nearPoint.xyz, 0.0)).xyz);
}

#endif
