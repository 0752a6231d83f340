#pragma once
// A window, made by app/.
