// The exit code of a test that cannot run here; CTest's SKIP_RETURN_CODE.
#pragma once

constexpr int tarvoSkipCode = 77;
