// The names of shader-parameter types, per-object parameters and effect parameters.
namespace dornel.core
{
    /// <summary>Types of shader-parameter values.</summary>
    public enum ShaderParameterType
    {
        SPT_BOOL = 0,
        SPT_INT = 1,
        SPT_FLOAT = 2,
        SPT_FLOAT2 = 3,
        SPT_FLOAT3 = 4,
        SPT_FLOAT4 = 5,
        SPT_FLOAT4X4 = 6,
        SPT_SAMPLER = 7,
        SPT_RESOURCEVIEW = 8,
        N_HAL_SHADER_PARAMETER_TYPES = 9,
    }

    /// <summary>Per-object shader parameters that a mesh may override.</summary>
    public enum PersonalShaderParameterType
    {
        EPT_AgingKoef = 0,
        EPT_UVOffset = 1,
        EPT_UVOffset2 = 2,
        EPT_MultiplyColor = 3,
        EPT_OverlayColor = 4,
        EPT_GlassParams = 5,
    }

    /// <summary>Parameters of a particle effect that the host may change.</summary>
    public enum EffectParameterName
    {
        ParticlesPerSec = 0,
        EmitterSize = 1,
        N_EffectParameterNames = 2,
    }
}
