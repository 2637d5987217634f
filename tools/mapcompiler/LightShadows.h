// The world's static lights: each light's prebuilt shadow volume from the world triangles that
// can shadow it, and, with "lightCarve", every group cut along each light's frustum so that each
// piece lies wholly inside or outside it and lists the lights that reach it.
#ifndef VX_TOOLS_MAPCOMPILER_LIGHTSHADOWS_H
#define VX_TOOLS_MAPCOMPILER_LIGHTSHADOWS_H

struct vxDmapEntity;
struct vxDmapLight;
struct vxMapTri;

// Both stages for the world ("shadowOpt" above 0, "lightCarve"); nothing for other entities.
void BuildEntityLightStage(vxDmapEntity* e);
void BuildLightShadows(vxDmapEntity* e);
void CarveGroupsByLight(vxDmapEntity* e);
// The triangle cut by the light's six frustum planes; the outputs are new lists or null.
void SplitTriByLightFrustum(const vxDmapLight* light, const vxMapTri* tri, vxMapTri** inside, vxMapTri** outside);

#endif
