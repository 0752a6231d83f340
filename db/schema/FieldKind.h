#pragma once
// What a column holds, as the grids show it and the stores declare it.
enum class FieldKind { Text, Number, DateTime };
