// The eleven global element lists: created at start-up, renewed by every successful
// attach (PageDocument's inventory, which sits above this library and alone writes
// them there), destroyed at shutdown, always in this order.
#pragma once

#include "elements/element_kinds.h"

#include <memory>

namespace zefra {

extern std::unique_ptr<DivElement> g_Divs;
extern std::unique_ptr<SpanElement> g_Spans;
extern std::unique_ptr<ListItemElement> g_ListItems;
extern std::unique_ptr<ButtonElement> g_Buttons;
extern std::unique_ptr<RadioElement> g_Radios;
extern std::unique_ptr<CheckBoxElement> g_CheckBoxes;
extern std::unique_ptr<LinkElement> g_Links;
extern std::unique_ptr<ImageElement> g_Images;
extern std::unique_ptr<TextFieldElement> g_TextFields;
extern std::unique_ptr<TextAreaElement> g_TextAreas;
extern std::unique_ptr<SelectElement> g_Selects;

void CreateGlobalLists();
void DestroyGlobalLists();

} // namespace zefra
