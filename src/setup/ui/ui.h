#pragma once

// The whole setup toolkit.

#include "setup/ui/colours.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_editors.h"
#include "setup/ui/form.h"
#include "setup/ui/help_line.h"
#include "setup/ui/pull_down.h"
#include "setup/ui/window.h"
