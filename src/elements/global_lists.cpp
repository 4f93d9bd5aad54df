#include "elements/global_lists.h"

namespace zefra {

std::unique_ptr<DivElement> g_Divs;
std::unique_ptr<SpanElement> g_Spans;
std::unique_ptr<ListItemElement> g_ListItems;
std::unique_ptr<ButtonElement> g_Buttons;
std::unique_ptr<RadioElement> g_Radios;
std::unique_ptr<CheckBoxElement> g_CheckBoxes;
std::unique_ptr<LinkElement> g_Links;
std::unique_ptr<ImageElement> g_Images;
std::unique_ptr<TextFieldElement> g_TextFields;
std::unique_ptr<TextAreaElement> g_TextAreas;
std::unique_ptr<SelectElement> g_Selects;

void CreateGlobalLists() {
    g_Divs = std::make_unique<DivElement>();
    g_Spans = std::make_unique<SpanElement>();
    g_ListItems = std::make_unique<ListItemElement>();
    g_Buttons = std::make_unique<ButtonElement>();
    g_Radios = std::make_unique<RadioElement>();
    g_CheckBoxes = std::make_unique<CheckBoxElement>();
    g_Links = std::make_unique<LinkElement>();
    g_Images = std::make_unique<ImageElement>();
    g_TextFields = std::make_unique<TextFieldElement>();
    g_TextAreas = std::make_unique<TextAreaElement>();
    g_Selects = std::make_unique<SelectElement>();
}

void DestroyGlobalLists() {
    g_Divs.reset();
    g_Spans.reset();
    g_ListItems.reset();
    g_Buttons.reset();
    g_Radios.reset();
    g_CheckBoxes.reset();
    g_Links.reset();
    g_Images.reset();
    g_TextFields.reset();
    g_TextAreas.reset();
    g_Selects.reset();
}

} // namespace zefra
