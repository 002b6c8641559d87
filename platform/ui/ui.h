#pragma once
// Everything of the UI layer in one include. What code built on the layer may rely on is stated
// in contract.h.
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "platform/ui/contract.h"
#include "platform/ui/control.h"
#include "platform/ui/controls.h"
#include "platform/ui/dui_string.h"
#include "platform/ui/list.h"
#include "platform/ui/menu.h"
#include "platform/ui/notify_pump.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/render.h"
#include "platform/ui/resource.h"
#include "platform/ui/tray.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
