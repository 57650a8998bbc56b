#pragma once
/// The tree layer's front header: species (`CCore`), their geometry records, wind (`CWind`), views
/// (`CView`), instances and level-of-detail records, the growable array (`CArray`), the allocator
/// registration and the coordinate system. Right-handed, z up, metres once loaded.

#include "platform/trees/CAllocator.h"
#include "platform/trees/CArray.h"
#include "platform/trees/CCore.h"
#include "platform/trees/CInstance.h"
#include "platform/trees/CView.h"
#include "platform/trees/CWind.h"
#include "platform/trees/SInstanceLod.h"
#include "platform/trees/TreeGeometry.h"
#include "platform/trees/TreeTypes.h"
