// The GTK 3 view of the dialog model.
#include "platform/ui/toolkit_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/tab_page_area.h"
#include "platform/ui/toolkit_menu_bar.h"
#include "platform/ui/toolkit_text.h"
#include "platform/ui/toolkit_web_view.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

std::string Utf8(std::wstring_view text) {
    return ToNarrow(kCodePageUtf8, text);
}

std::wstring Wide(const char* utf8) {
    return ToWide(kCodePageUtf8, utf8 != nullptr ? utf8 : "");
}

// A button's or check box's label with its mnemonic.
std::string LabelOf(const WindowRecord& record) {
    return ToolkitMnemonic(ToNarrow(kCodePageShiftJis, record.text));
}

// A static text: "&" marks its mnemonic ("&&" is one "&") unless its style
// says the text is shown as it is.
void SetStaticText(GtkWidget* label, const WindowRecord& record) {
    if ((record.style & kSsNoPrefix) != 0)
        gtk_label_set_text(GTK_LABEL(label), Utf8(record.text).c_str());
    else
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), LabelOf(record).c_str());
}

// The toolkit's icon for an icon control: the system icon its text names,
// else the program's own, shown as information.
const char* IconNameOf(const WindowRecord& record) {
    const std::string number = ToNarrow(kCodePageShiftJis, record.text);
    if (number == std::to_string(kIconError)) return "dialog-error";
    if (number == std::to_string(kIconQuestion)) return "dialog-question";
    if (number == std::to_string(kIconWarning)) return "dialog-warning";
    return "dialog-information";
}

// Dialogs as compact as the system's: the toolkit's paddings and minimum
// sizes would push controls past the rectangles the templates give them,
// over their neighbours. Scoped to the dialogs' areas; the font follows the
// template's point size.
constexpr const char* kCompactStyle =
    ".solvenk-dialog button, .solvenk-dialog entry, .solvenk-dialog combobox "
    "button {"
    " min-height: 0; min-width: 0; padding: 1px 4px; }"
    ".solvenk-dialog scale { padding: 0; min-height: 0; }"
    ".solvenk-dialog scale slider { min-height: 12px; min-width: 12px; margin: "
    "-4px; }"
    ".solvenk-dialog scale trough { margin: 0 6px; }"
    ".solvenk-dialog checkbutton, .solvenk-dialog radiobutton { min-height: 0; "
    "padding: 0; }"
    ".solvenk-dialog check, .solvenk-dialog radio {"
    " min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }"
    ".solvenk-dialog progressbar, .solvenk-dialog progressbar trough,"
    " .solvenk-dialog progressbar progress { min-width: 0; }"
    ".solvenk-updown button { min-height: 0; min-width: 0; padding: 0; }";
constexpr int kSmallestPointSize = 6;
constexpr int kLargestPointSize = 16;

void InstallCompactStyle() {
    std::string css = kCompactStyle;
    for (int size = kSmallestPointSize; size <= kLargestPointSize; ++size)
        css += ".solvenk-pt-" + std::to_string(size) + " { font-size: " + std::to_string(size) +
               "pt; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// Marks the area of a dialog's controls for the compact style in the
// template's font size.
void StyleDialogArea(GtkWidget* area, int dialog_id) {
    GtkStyleContext* style = gtk_widget_get_style_context(area);
    gtk_style_context_add_class(style, "solvenk-dialog");
    const DialogTemplate* dialog_template = FindDialogTemplate(dialog_id);
    const int size = std::clamp(dialog_template != nullptr ? dialog_template->point_size : 8,
                                kSmallestPointSize, kLargestPointSize);
    gtk_style_context_add_class(style, ("solvenk-pt-" + std::to_string(size)).c_str());
}

// A label that keeps to its control's rectangle, as the system's controls
// clip their text: a text longer than its place ends in an ellipsis.
void KeepInPlace(GtkWidget* label) {
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

struct ControlWidget {
    GtkWidget* widget = nullptr;  // what is placed (a scroller around a text view)
    GtkWidget* input = nullptr;   // what takes the input
    GtkWidget* arrow = nullptr;   // a button's drop-down arrow, shown while it is a split button
    WindowRecord shown;           // the record as last mirrored
};

struct ShownDialog {
    Hwnd dialog = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    std::map<Hwnd, ControlWidget> controls;
    int functions = -1;   // the window manager functions last set
    int icon = 0;         // the class icon last shown
    bool hosted = false;  // `fixed` sits in the main window's top level; `window`
                          // stays hidden
    // `fixed` sits in the shown dialog that is the dialog's parent (a page of
    // a tab control); the view holds a reference, since the parent's window
    // may go first.
    bool embedded = false;
};

// Takes a dialog's window and what it holds off the screen.
void DestroyShown(ShownDialog& shown) {
    if (shown.hosted) EndHostedContent(shown.fixed);
    if (shown.embedded) {
        gtk_widget_destroy(shown.fixed);
        g_object_unref(shown.fixed);
    }
    gtk_widget_destroy(shown.window);
}

class GtkDialogView;
GtkDialogView* g_view = nullptr;

class GtkDialogView final : public DialogView {
public:
    void DialogShown(Hwnd dialog, bool modal) override;
    void WindowDestroyed(Hwnd window) override {
        HideBalloon(window);
        const auto found = dialogs_.find(window);
        if (found == dialogs_.end()) return;
        DestroyShown(found->second);
        dialogs_.erase(found);
    }
    void Beep() override {
        if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
    }
    void Sync();
    bool Showing() const { return !dialogs_.empty(); }
    void CloseAll() {
        while (!balloons_.empty()) HideBalloon(balloons_.begin()->first);
        for (auto& [dialog, shown] : dialogs_) DestroyShown(shown);
        dialogs_.clear();
    }
    // Shows the balloon `tip` at the pointer, once its delay has passed.
    void ShowBalloon(Hwnd tip);
    // Takes the balloon `tip` off the screen once it has stayed its time;
    // it shows again only when its owner makes it anew.
    void PopBalloon(Hwnd tip);
    bool BalloonMapped(Hwnd tip) const {
        const auto found = balloons_.find(tip);
        return found != balloons_.end() && gtk_widget_get_mapped(found->second.window);
    }

    ShownDialog* Find(Hwnd dialog) {
        const auto found = dialogs_.find(dialog);
        return found == dialogs_.end() ? nullptr : &found->second;
    }
    ControlWidget* FindControl(Hwnd control) {
        for (auto& [dialog, shown] : dialogs_) {
            const auto found = shown.controls.find(control);
            if (found != shown.controls.end()) return &found->second;
        }
        return nullptr;
    }
    Hwnd ControlOf(GtkWidget* widget) {
        for (auto& [dialog, shown] : dialogs_)
            for (auto& [control, built] : shown.controls)
                if (widget != nullptr && (built.input == widget || built.widget == widget))
                    return control;
        return nullptr;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& [dialog, shown] : dialogs_) {
            const gchar* title = gtk_window_get_title(GTK_WINDOW(shown.window));
            titles.emplace_back(title != nullptr ? title : "");
        }
        return titles;
    }
    // True while the view writes the model's values into its widgets, so
    // that the widgets' change signals are not taken for input.
    bool syncing = false;

private:
    // A balloon's window, the timer that shows it and the one that then
    // hides it (each 0 while it does not run).
    struct Balloon {
        GtkWidget* window = nullptr;
        guint timer = 0;
        guint pop = 0;
    };

    ControlWidget Build(Hwnd control, const WindowRecord& record);
    void Mirror(ControlWidget& control, const WindowRecord& record);
    void SyncBalloons();
    void HideBalloon(Hwnd tip) {
        const auto found = balloons_.find(tip);
        if (found == balloons_.end()) return;
        if (found->second.timer != 0) g_source_remove(found->second.timer);
        if (found->second.pop != 0) g_source_remove(found->second.pop);
        gtk_widget_destroy(found->second.window);
        balloons_.erase(found);
    }

    std::map<Hwnd, ShownDialog> dialogs_;
    std::map<Hwnd, Balloon> balloons_;
    Hwnd focus_ = nullptr;  // the model's focus as last mirrored
};

// Signal handlers: the window handle travels as the user data.
Hwnd HandleOf(gpointer data) {
    return static_cast<Hwnd>(data);
}

void OnClicked(GtkButton*, gpointer data) {
    if (!g_view->syncing) UserClick(HandleOf(data));
}

void OnArrowClicked(GtkButton*, gpointer data) {
    if (!g_view->syncing) UserOpenDropDown(HandleOf(data));
}

void OnToggled(GtkToggleButton*, gpointer data) {
    if (!g_view->syncing) UserClick(HandleOf(data));
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
    if (g_view->syncing) return;
    gchar* text = gtk_editable_get_chars(editable, 0, -1);
    UserReplaceText(HandleOf(data), Wide(text));
    g_free(text);
}

void OnBufferChanged(GtkTextBuffer* buffer, gpointer data) {
    if (g_view->syncing) return;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    // The editor's lines end in LF; the control's in CR LF.
    std::wstring wide;
    for (wchar_t c : Wide(text)) {
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    UserReplaceText(HandleOf(data), wide);
    g_free(text);
}

// While the pointer holds a slider's thumb its moves are a drag; releasing
// it ends the move.
constexpr const char* kSliderHeld = "solvenk-slider-held";

void OnSliderMoved(GtkRange* range, gpointer data) {
    if (g_view->syncing) return;
    const int value = static_cast<int>(gtk_range_get_value(range));
    if (g_object_get_data(G_OBJECT(range), kSliderHeld) != nullptr) {
        UserDragSlider(HandleOf(data), value);
    } else {
        UserMoveSlider(HandleOf(data), value);
    }
}

gboolean OnSliderPressed(GtkWidget* widget, GdkEvent*, gpointer) {
    g_object_set_data(G_OBJECT(widget), kSliderHeld, GINT_TO_POINTER(1));
    return FALSE;
}

gboolean OnSliderReleased(GtkWidget* widget, GdkEvent*, gpointer data) {
    g_object_set_data(G_OBJECT(widget), kSliderHeld, nullptr);
    if (!g_view->syncing)
        UserMoveSlider(HandleOf(data), static_cast<int>(gtk_range_get_value(GTK_RANGE(widget))));
    return FALSE;
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
    if (!g_view->syncing) UserSelectItem(HandleOf(data), gtk_combo_box_get_active(combo));
}

void OnTabSwitched(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
    if (!g_view->syncing) UserSelectTab(HandleOf(data), static_cast<int>(page));
}

// An up-down control's arrow: the step it takes (1 up, -1 down).
constexpr const char* kUpDownStep = "solvenk-updown-step";

void OnUpDownArrowClicked(GtkButton* arrow, gpointer data) {
    if (!g_view->syncing)
        UserStep(HandleOf(data), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(arrow), kUpDownStep)));
}

gboolean OnLinkActivated(GtkLinkButton*, gpointer data) {
    UserClick(HandleOf(data));
    return TRUE;  // the model decides what the link opens
}

// Escape and Return in a dialog, as the system's dialogs take them: Escape is
// the cancel command; Return presses the default button unless the focus is on
// a button (which Return presses itself) or on an editor that takes line
// breaks. True when the key was taken.
bool DialogKey(Hwnd dialog, guint keyval, GtkWidget* focus) {
    // A page of a dialog passes the keys on to the dialog it sits on; a
    // dialog inside the main window takes none.
    while ((RecordOf(dialog).style & kWsChild) != 0) {
        dialog = GetParent(dialog);
        if (!IsDialog(dialog)) return false;
    }
    const WindowRecord record = RecordOf(dialog);
    if (keyval == GDK_KEY_Escape) {
        PostMessage(dialog, kWmCommand, MakeWParam(kIdCancelButton, kBnClicked), 0);
        return true;
    }
    if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter) return false;
    if (focus != nullptr && (GTK_IS_BUTTON(focus) || GTK_IS_TEXT_VIEW(focus))) return false;
    const DialogTemplate* dialog_template = FindDialogTemplate(record.id);
    if (dialog_template == nullptr) return false;
    UserClick(GetDlgItem(dialog, dialog_template->default_button));
    return true;
}

// Function keys go to the program's accelerators as key messages of the
// focused control, as the window system's keys of the main window do.
gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
    // (`window` is the dialog's window, or its content inside the main
    // window's top level.)
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(window)));
    if (DialogKey(HandleOf(data), event->keyval, focus)) return TRUE;
    if (event->keyval < GDK_KEY_F1 || event->keyval > GDK_KEY_F12) return FALSE;
    const auto key = static_cast<WParam>(0x70 + (event->keyval - GDK_KEY_F1));
    Hwnd target = HandleOf(data);
    if (Hwnd control = g_view->ControlOf(focus)) target = control;
    PostMessage(target, kWmKeyDown, key, 1);
    PostMessage(target, kWmKeyUp, key, static_cast<LParam>(kKeyReleasedBit | kKeyWasDownBit | 1));
    return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    UserClose(HandleOf(data));
    return TRUE;  // the model destroys the window when the dialog ends
}

// The pointer over a control, and leaving it, reach the control as
// kWmMouseMove in its client coordinates, as the system's controls get it:
// a balloon's owner watches the pointer that way. While a control holds
// the mouse capture, the moves go to it.
gboolean OnPointerMoved(GtkWidget*, GdkEvent* event, gpointer data) {
    Hwnd target = HandleOf(data);
    if (const Hwnd capture = GetCapture(); capture != nullptr && IsWindow(capture))
        target = capture;
    double x = 0;
    double y = 0;
    gdk_event_get_root_coords(event, &x, &y);
    const Point at = ScreenToClient(target, Point{static_cast<int>(x), static_cast<int>(y)});
    GdkModifierType state{};
    WParam keys = 0;
    if (gdk_event_get_state(event, &state)) {
        if ((state & GDK_BUTTON1_MASK) != 0) keys |= kMkLButton;
        if ((state & GDK_SHIFT_MASK) != 0) keys |= kMkShift;
        if ((state & GDK_CONTROL_MASK) != 0) keys |= kMkControl;
    }
    SendMessage(target, kWmMouseMove, keys, MakeLParam(at.x, at.y));
    return FALSE;
}

// A dialog's window placed by the window manager, or moved by the player:
// the model's rectangle follows its client area, so that the screen
// positions of its controls are where the player sees them.
gboolean OnDialogPlaced(GtkWidget* window, GdkEvent*, gpointer data) {
    const Hwnd dialog = HandleOf(data);
    GdkWindow* shown = gtk_widget_get_window(window);
    Rect rect;
    if (shown == nullptr || GetWindowRect(dialog, &rect) == 0) return FALSE;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(shown, &x, &y);
    if (x != rect.left || y != rect.top)
        MoveWindow(dialog, {x, y, x + rect.right - rect.left, y + rect.bottom - rect.top});
    return FALSE;
}

// As many lines of a static text as its height holds, at least one.
void FitLines(GtkWidget* label, int height) {
    PangoLayout* layout = gtk_widget_create_pango_layout(label, "Ag\xE3\x81\x82");
    int line = 0;
    pango_layout_get_pixel_size(layout, nullptr, &line);
    g_object_unref(layout);
    gtk_label_set_lines(GTK_LABEL(label), std::max(1, line > 0 ? height / line : 1));
}

// A control's own colours, as a style sheet on the widget that shows its text.
void ApplyColours(GtkWidget* widget, const WindowRecord& record) {
    char css[160];
    std::snprintf(css, sizeof css,
                  "* { color: #%06x; background-color: #%06x; } text { "
                  "background-color: #%06x; }",
                  record.text_colour, record.back_colour, record.back_colour);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// An owner-drawn control: the picture its owner drew, top left.
gboolean DrawPicture(GtkWidget*, cairo_t* cairo, gpointer data) {
    const std::shared_ptr<const IconPicture> picture = RecordOf(HandleOf(data)).picture;
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0) return FALSE;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture->width);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * picture->height);
    for (int y = 0; y < picture->height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * stride,
                    picture->argb.data() + static_cast<std::size_t>(y) * picture->width,
                    static_cast<std::size_t>(picture->width) * 4);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_ARGB32, picture->width, picture->height, stride);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_paint(cairo);
    cairo_surface_destroy(surface);
    return FALSE;
}

// A list view's texts in a store of one text column per heading; the
// columns are made again when the headings change.
void MirrorListView(GtkTreeView* view, const WindowRecord& record, bool columns_changed) {
    const int count = std::max<int>(1, static_cast<int>(record.columns.size()));
    if (columns_changed) {
        while (GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0))
            gtk_tree_view_remove_column(view, column);
        for (int i = 0; i < static_cast<int>(record.columns.size()); ++i) {
            const WindowRecord::Column& heading = record.columns[static_cast<std::size_t>(i)];
            GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
                Utf8(heading.heading).c_str(), gtk_cell_renderer_text_new(), "text", i, nullptr);
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(column, std::max(1, heading.width));
            gtk_tree_view_column_set_resizable(column, TRUE);
            gtk_tree_view_append_column(view, column);
        }
    }
    std::vector<GType> types(static_cast<std::size_t>(count), G_TYPE_STRING);
    GtkListStore* store = gtk_list_store_newv(count, types.data());
    for (const std::vector<std::wstring>& row : record.rows) {
        GtkTreeIter iter;
        gtk_list_store_append(store, &iter);
        for (int i = 0; i < count && i < static_cast<int>(row.size()); ++i)
            gtk_list_store_set(store, &iter, i, Utf8(row[static_cast<std::size_t>(i)]).c_str(), -1);
    }
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    g_object_unref(store);
}

gboolean DrawWhite(GtkWidget* widget, cairo_t* cairo, gpointer) {
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_rectangle(cairo, 0, 0, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget));
    cairo_fill(cairo);
    return FALSE;
}

ControlWidget GtkDialogView::Build(Hwnd control, const WindowRecord& record) {
    ControlWidget built;
    gpointer data = control;
    GtkWidget* w = nullptr;
    switch (record.kind) {
        case ControlKind::kStatic:
            w = gtk_label_new(nullptr);
            SetStaticText(w, record);
            gtk_label_set_xalign(GTK_LABEL(w), 0);
            gtk_label_set_yalign(GTK_LABEL(w), 0);
            gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
            KeepInPlace(w);
            break;
        case ControlKind::kIcon:
            w = gtk_image_new_from_icon_name(IconNameOf(record), GTK_ICON_SIZE_DIALOG);
            break;
        case ControlKind::kWhiteRect:
        case ControlKind::kOwnerDraw:
            w = gtk_drawing_area_new();
            if (record.kind == ControlKind::kWhiteRect)
                g_signal_connect(w, "draw", G_CALLBACK(DrawWhite), nullptr);
            else
                g_signal_connect(w, "draw", G_CALLBACK(DrawPicture), data);
            break;
        case ControlKind::kEdit:
            if ((record.style & kEsMultiline) != 0) {
                built.input = gtk_text_view_new();
                w = gtk_scrolled_window_new(nullptr, nullptr);
                gtk_container_add(GTK_CONTAINER(w), built.input);
                g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(built.input)), "changed",
                                 G_CALLBACK(OnBufferChanged), data);
            } else {
                w = gtk_entry_new();
                // As narrow as its rectangle: the toolkit's default asks
                // for room for twenty characters.
                gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
                g_signal_connect(w, "changed", G_CALLBACK(OnEntryChanged), data);
            }
            break;
        case ControlKind::kCheckBox:
            w = gtk_check_button_new_with_mnemonic(LabelOf(record).c_str());
            KeepInPlace(gtk_bin_get_child(GTK_BIN(w)));
            g_signal_connect(w, "toggled", G_CALLBACK(OnToggled), data);
            break;
        case ControlKind::kPushButton:
        case ControlKind::kSplitButton: {
            // The arrow part is there for every button, since a procedure may
            // turn a push button into a split button at any time; the mirror
            // shows it only on a split button.
            built.input = gtk_button_new_with_mnemonic(LabelOf(record).c_str());
            KeepInPlace(gtk_bin_get_child(GTK_BIN(built.input)));
            g_signal_connect(built.input, "clicked", G_CALLBACK(OnClicked), data);
            built.arrow = gtk_button_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON);
            gtk_widget_set_no_show_all(built.arrow, TRUE);
            g_signal_connect(built.arrow, "clicked", G_CALLBACK(OnArrowClicked), data);
            w = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_box_pack_start(GTK_BOX(w), built.input, /*expand=*/TRUE, /*fill=*/TRUE, 0);
            gtk_box_pack_start(GTK_BOX(w), built.arrow, /*expand=*/FALSE, /*fill=*/TRUE, 0);
            break;
        }
        case ControlKind::kSlider:
            w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
            // The system's slider shows no number of its own (an edit
            // beside it does).
            gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
            g_signal_connect(w, "value-changed", G_CALLBACK(OnSliderMoved), data);
            g_signal_connect(w, "button-press-event", G_CALLBACK(OnSliderPressed), data);
            g_signal_connect(w, "button-release-event", G_CALLBACK(OnSliderReleased), data);
            break;
        case ControlKind::kCombo: {
            w = gtk_combo_box_text_new();
            // Long items end in an ellipsis in the closed box rather than
            // widen it; the opened list shows them whole.
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
            for (GList* cell = cells; cell != nullptr; cell = cell->next)
                g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            g_list_free(cells);
            g_signal_connect(w, "changed", G_CALLBACK(OnComboChanged), data);
            break;
        }
        case ControlKind::kTab:
            w = gtk_notebook_new();
            g_signal_connect(w, "switch-page", G_CALLBACK(OnTabSwitched), data);
            break;
        case ControlKind::kUpDown: {
            // Two arrows one above the other, as narrow as the system's;
            // the number shows in the edit beside them.
            w = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_style_context_add_class(gtk_widget_get_style_context(w), "solvenk-updown");
            gtk_box_set_homogeneous(GTK_BOX(w), TRUE);
            for (const auto& [icon, step] :
                 {std::pair{"pan-up-symbolic", 1}, std::pair{"pan-down-symbolic", -1}}) {
                GtkWidget* arrow = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
                g_object_set_data(G_OBJECT(arrow), kUpDownStep, GINT_TO_POINTER(step));
                g_signal_connect(arrow, "clicked", G_CALLBACK(OnUpDownArrowClicked), data);
                gtk_box_pack_start(GTK_BOX(w), arrow, TRUE, TRUE, 0);
            }
            break;
        }
        case ControlKind::kProgress:
            w = gtk_progress_bar_new();
            break;
        case ControlKind::kLink:
            w = gtk_link_button_new_with_label("", Utf8(record.text).c_str());
            g_signal_connect(w, "activate-link", G_CALLBACK(OnLinkActivated), data);
            break;
        case ControlKind::kListView:
            built.input = gtk_tree_view_new();
            w = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_container_add(GTK_CONTAINER(w), built.input);
            break;
        case ControlKind::kWebView:
            w = BuildToolkitWebView(control);
            break;
        case ControlKind::kTooltip:
            break;
    }
    built.widget = w;
    if (built.input == nullptr) built.input = w;
    if (w != nullptr) {
        gtk_widget_add_events(w, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
        g_signal_connect(w, "motion-notify-event", G_CALLBACK(OnPointerMoved), data);
        g_signal_connect(w, "leave-notify-event", G_CALLBACK(OnPointerMoved), data);
    }
    return built;
}

void GtkDialogView::Mirror(ControlWidget& control, const WindowRecord& record) {
    GtkWidget* w = control.input;
    const WindowRecord& old = control.shown;
    const bool text_changed = record.text != old.text;
    switch (record.kind) {
        case ControlKind::kStatic:
            if (text_changed) SetStaticText(w, record);
            break;
        case ControlKind::kOwnerDraw:
            if (record.picture != old.picture) gtk_widget_queue_draw(w);
            break;
        case ControlKind::kEdit:
            if (GTK_IS_TEXT_VIEW(w)) {
                GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
                if (text_changed) {
                    std::wstring lf;
                    for (wchar_t c : record.text)
                        if (c != L'\r') lf += c;
                    gtk_text_buffer_set_text(buffer, Utf8(lf).c_str(), -1);
                }
                if (text_changed || record.sel_end != old.sel_end) {
                    GtkTextIter caret;
                    int offset = 0;
                    for (int i = 0; i < record.sel_end && i < static_cast<int>(record.text.size());
                         ++i)
                        offset += record.text[static_cast<std::size_t>(i)] != L'\r';
                    gtk_text_buffer_get_iter_at_offset(buffer, &caret, offset);
                    gtk_text_buffer_place_cursor(buffer, &caret);
                    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(w), &caret, 0, FALSE, 0, 0);
                }
            } else if (text_changed) {
                gtk_entry_set_text(GTK_ENTRY(w), Utf8(record.text).c_str());
            }
            break;
        case ControlKind::kCheckBox:
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), record.checked);
            break;
        case ControlKind::kPushButton:
        case ControlKind::kSplitButton:
            if (text_changed) gtk_button_set_label(GTK_BUTTON(w), LabelOf(record).c_str());
            gtk_widget_set_visible(control.arrow, record.kind == ControlKind::kSplitButton);
            break;
        case ControlKind::kSlider:
            if (record.range_min < record.range_max)
                gtk_range_set_range(GTK_RANGE(w), record.range_min, record.range_max);
            gtk_range_set_value(GTK_RANGE(w), record.position);
            break;
        case ControlKind::kProgress: {
            const int span = std::max(1, record.range_max - record.range_min);
            gtk_progress_bar_set_fraction(
                GTK_PROGRESS_BAR(w),
                static_cast<double>(record.position - record.range_min) / span);
            break;
        }
        case ControlKind::kCombo:
            if (record.items != old.items) {
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
                for (const std::wstring& item : record.items)
                    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), Utf8(item).c_str());
            }
            gtk_combo_box_set_active(GTK_COMBO_BOX(w), record.selection);
            break;
        case ControlKind::kTab:
            if (record.items != old.items) {
                while (gtk_notebook_get_n_pages(GTK_NOTEBOOK(w)) > 0)
                    gtk_notebook_remove_page(GTK_NOTEBOOK(w), -1);
                for (const std::wstring& item : record.items) {
                    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                    gtk_widget_show(page);
                    gtk_notebook_append_page(GTK_NOTEBOOK(w), page,
                                             gtk_label_new(Utf8(item).c_str()));
                }
            }
            if (record.selection >= 0)
                gtk_notebook_set_current_page(GTK_NOTEBOOK(w), record.selection);
            break;
        case ControlKind::kListView:
            if (record.columns != old.columns || record.rows != old.rows)
                MirrorListView(GTK_TREE_VIEW(w), record, record.columns != old.columns);
            break;
        case ControlKind::kWebView:
            if (text_changed || record.remote_pages != old.remote_pages)
                LoadToolkitWebView(w, Utf8(record.text), record.remote_pages);
            break;
        default:
            break;
    }
    if (record.coloured && (!old.coloured || record.text_colour != old.text_colour ||
                            record.back_colour != old.back_colour))
        ApplyColours(control.input, record);
    gtk_widget_set_sensitive(control.widget, record.enabled);
    control.shown = record;
}

// The window's icon from the program's picture of that number.
void ApplyIcon(GtkWidget* window, int icon) {
    const IconPicture* picture = FindIconPicture(icon);
    if (picture == nullptr || picture->argb.empty()) return;
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, /*has_alpha=*/TRUE, 8, picture->width, picture->height);
    if (pixbuf == nullptr) return;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            const std::uint32_t argb =
                picture->argb[static_cast<std::size_t>(y) * picture->width + x];
            guchar* p = pixels + y * stride + x * 4;
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    }
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
}

// What the window manager may do with the window follows the system menu:
// a greyed size, move, minimise or maximise item takes that away.
void ApplySystemMenu(ShownDialog& shown, const WindowRecord& record) {
    if (record.system_menu == nullptr) return;
    const auto allowed = [&](Uint command) {
        const MenuItem* item = record.system_menu->Find(static_cast<int>(command));
        return item != nullptr && item->enabled;
    };
    const bool sizable = (record.style & kWsThickFrame) != 0 && allowed(kScSize);
    GdkWindow* gdk_window = gtk_widget_get_window(shown.window);
    if (gdk_window == nullptr) return;
    int functions = GDK_FUNC_CLOSE;
    if (sizable) functions |= GDK_FUNC_RESIZE;
    if (allowed(kScMove)) functions |= GDK_FUNC_MOVE;
    if (allowed(kScMinimize)) functions |= GDK_FUNC_MINIMIZE;
    if (allowed(kScMaximize)) functions |= GDK_FUNC_MAXIMIZE;
    if (functions == shown.functions) return;
    shown.functions = functions;
    gtk_window_set_resizable(GTK_WINDOW(shown.window), sizable);
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

// Puts a child dialog's controls inside its parent's window at `rect` (the
// parent's client coordinates).
void Embed(ShownDialog& child, ShownDialog& parent, const Rect& rect) {
    gtk_fixed_put(GTK_FIXED(parent.fixed), child.fixed, rect.left, rect.top);
    gtk_widget_set_size_request(child.fixed, rect.right - rect.left, rect.bottom - rect.top);
    g_object_ref(child.fixed);
    child.embedded = true;
}

void GtkDialogView::DialogShown(Hwnd dialog, bool modal) {
    if (dialogs_.count(dialog) != 0) return;
    ShownDialog shown;
    shown.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const WindowRecord record = RecordOf(dialog);
    Rect rect;
    GetScreenRect(dialog, &rect);
    gtk_window_set_default_size(GTK_WINDOW(shown.window), rect.right - rect.left,
                                rect.bottom - rect.top);
    gtk_window_move(GTK_WINDOW(shown.window), rect.left, rect.top);
    gtk_window_set_modal(GTK_WINDOW(shown.window), modal);
    const bool framed = (record.style & kWsCaption) != 0;
    gtk_window_set_decorated(GTK_WINDOW(shown.window), framed);
    gtk_window_set_resizable(GTK_WINDOW(shown.window), (record.style & kWsThickFrame) != 0);
    g_signal_connect(shown.window, "delete-event", G_CALLBACK(OnDelete), dialog);
    g_signal_connect(shown.window, "key-press-event", G_CALLBACK(OnKeyPress), dialog);
    g_signal_connect(shown.window, "configure-event", G_CALLBACK(OnDialogPlaced), dialog);
    shown.dialog = dialog;
    shown.fixed = gtk_fixed_new();
    StyleDialogArea(shown.fixed, record.id);
    // A child dialog of the main window (the window editor) takes the game's
    // place inside the main window's top level, when there is one.
    const auto parent = dialogs_.find(record.parent);
    const bool child = (record.style & kWsChild) != 0;
    // A child dialog of a shown dialog (a settings page) is drawn inside it,
    // over the controls it covers.
    shown.hosted = child && parent == dialogs_.end() && HostContent(record.parent, shown.fixed);
    if (child && parent != dialogs_.end()) {
        Embed(shown, parent->second, record.rect);
    } else if (shown.hosted) {
        g_signal_connect(shown.fixed, "key-press-event", G_CALLBACK(OnKeyPress), dialog);
    } else {
        gtk_container_add(GTK_CONTAINER(shown.window), shown.fixed);
    }
    dialogs_[dialog] = shown;
    focus_ = nullptr;  // the new dialog's focus is mirrored once it is built
    Sync();
    // Child dialogs shown before this one (pages its creation made) move in,
    // over its controls.
    for (auto& [other, other_shown] : dialogs_) {
        const WindowRecord other_record = RecordOf(other);
        if (other_record.parent != dialog || (other_record.style & kWsChild) == 0 ||
            other_shown.embedded || other_shown.hosted)
            continue;
        g_object_ref(other_shown.fixed);
        gtk_container_remove(GTK_CONTAINER(other_shown.window), other_shown.fixed);
        Embed(other_shown, dialogs_[dialog], other_record.rect);
        g_object_unref(other_shown.fixed);
        gtk_widget_show_all(other_shown.fixed);
    }
    gtk_widget_show_all(shown.hosted || shown.embedded ? shown.fixed : shown.window);
    Sync();
}

void GtkDialogView::Sync() {
    syncing = true;
    for (auto& [dialog, shown] : dialogs_) {
        const std::string title =
            ToNarrow(kCodePageUtf8, ToWide(kCodePageShiftJis, GetWindowTextA(dialog, 4096)));
        const gchar* current = gtk_window_get_title(GTK_WINDOW(shown.window));
        if (current == nullptr || title != current)
            gtk_window_set_title(GTK_WINDOW(shown.window), title.c_str());
        gtk_widget_set_sensitive(shown.fixed, IsWindowEnabled(dialog) != 0);
        const WindowRecord record = RecordOf(dialog);
        ApplySystemMenu(shown, record);
        if (record.icon != shown.icon) {
            shown.icon = record.icon;
            ApplyIcon(shown.window, record.icon);
        }
        // Controls that went away.
        for (auto it = shown.controls.begin(); it != shown.controls.end();) {
            if (!IsWindow(it->first)) {
                gtk_widget_destroy(it->second.widget);
                it = shown.controls.erase(it);
            } else {
                ++it;
            }
        }
        for (Hwnd child : record.children) {
            const WindowRecord control = RecordOf(child);
            if (control.dialog) continue;
            auto found = shown.controls.find(child);
            if (found == shown.controls.end()) {
                ControlWidget built = Build(child, control);
                if (built.widget == nullptr) continue;
                gtk_fixed_put(GTK_FIXED(shown.fixed), built.widget, control.rect.left,
                              control.rect.top);
                built.shown.kind = control.kind;
                built.shown.text = control.text + L"\x1";  // differs: mirrored once
                built.shown.items.push_back(L"\x1");
                found = shown.controls.emplace(child, built).first;
            }
            ControlWidget& widget = found->second;
            if (control.rect != widget.shown.rect) {
                gtk_fixed_move(GTK_FIXED(shown.fixed), widget.widget, control.rect.left,
                               control.rect.top);
                gtk_widget_set_size_request(widget.widget, control.rect.right - control.rect.left,
                                            control.rect.bottom - control.rect.top);
                if (control.kind == ControlKind::kStatic)
                    FitLines(widget.input, control.rect.bottom - control.rect.top);
            }
            Mirror(widget, control);
            gtk_widget_set_visible(widget.widget, IsWindowVisible(child) != 0);
        }
    }
    // The model's keyboard focus (a default button, an editor's text).
    const Hwnd focus = GetFocus();
    if (focus != focus_) {
        if (ControlWidget* widget = FindControl(focus)) {
            gtk_widget_grab_focus(widget->input);
            focus_ = focus;
        } else if (focus == nullptr) {
            focus_ = nullptr;
        }
    }
    SyncBalloons();
    syncing = false;
}

// A balloon shows its delay after its owner made it, by the pointer, and
// goes with its record.
gboolean OnBalloonDue(gpointer data) {
    if (g_view != nullptr) g_view->ShowBalloon(HandleOf(data));
    return G_SOURCE_REMOVE;
}

gboolean OnBalloonPop(gpointer data) {
    if (g_view != nullptr) g_view->PopBalloon(HandleOf(data));
    return G_SOURCE_REMOVE;
}

void GtkDialogView::SyncBalloons() {
    for (Hwnd window : ModelWindows()) {
        if (balloons_.count(window) != 0) continue;
        const WindowRecord record = RecordOf(window);
        if (record.kind != ControlKind::kTooltip) continue;
        Balloon balloon;
        balloon.window = gtk_window_new(GTK_WINDOW_POPUP);
        // Named after its text, as the window system's balloon is.
        const std::string text = Utf8(record.text);
        gtk_window_set_title(GTK_WINDOW(balloon.window), text.c_str());
        gtk_window_set_type_hint(GTK_WINDOW(balloon.window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_widget_set_margin_start(label, 6);
        gtk_widget_set_margin_end(label, 6);
        gtk_widget_set_margin_top(label, 4);
        gtk_widget_set_margin_bottom(label, 4);
        gtk_container_add(GTK_CONTAINER(balloon.window), label);
        gtk_style_context_add_class(gtk_widget_get_style_context(balloon.window), "tooltip");
        balloon.timer =
            g_timeout_add(static_cast<guint>(std::max(0, record.tip_delay)), &OnBalloonDue, window);
        balloons_[window] = balloon;
    }
}

void GtkDialogView::ShowBalloon(Hwnd tip) {
    const auto found = balloons_.find(tip);
    if (found == balloons_.end()) return;
    found->second.timer = 0;
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_move(GTK_WINDOW(found->second.window), x + 12, y + 20);
    gtk_widget_show_all(found->second.window);
    const WindowRecord record = RecordOf(tip);
    found->second.pop =
        g_timeout_add(static_cast<guint>(std::max(0, record.tip_pop)), &OnBalloonPop, tip);
}

void GtkDialogView::PopBalloon(Hwnd tip) {
    const auto found = balloons_.find(tip);
    if (found == balloons_.end()) return;
    found->second.pop = 0;
    gtk_widget_hide(found->second.window);
}

// Pumps GTK around the event source the view found installed.
class ToolkitPumpSource final : public EventSource {
public:
    explicit ToolkitPumpSource(std::shared_ptr<EventSource> inner) : inner_(std::move(inner)) {}
    void Poll() override {
        PumpToolkit();
        inner_->Poll();
    }
    bool Wait(std::optional<std::chrono::milliseconds> timeout) override {
        if (g_view == nullptr || (!g_view->Showing() && !ToolkitMenuOpen() && !ToolkitHostHeld()))
            return inner_->Wait(timeout);
        // While toolkit windows are open their input is looked at every few
        // milliseconds; the window system's events wake the wait at once.
        constexpr std::chrono::milliseconds kToolkitSlice{8};
        const auto slice = timeout ? std::min(*timeout, kToolkitSlice) : kToolkitSlice;
        const bool ok = inner_->Wait(slice);
        PumpToolkit();
        return ok;
    }
    void Wake() override { inner_->Wake(); }
    bool CloseWaiting() override { return inner_->CloseWaiting(); }
    const std::shared_ptr<EventSource>& inner() const { return inner_; }

private:
    std::shared_ptr<EventSource> inner_;
};

std::shared_ptr<ToolkitPumpSource> g_source;

// The thread that runs the toolkit: only it may ask GDK.
std::thread::id g_toolkit_thread;

// The pointer as the X server has it now, asked on the toolkit's own
// connection, while the toolkit shows a window (the game's own window keeps
// SDL's answer).
bool PointerFromServer(Point* at) {
    if (std::this_thread::get_id() != g_toolkit_thread || g_view == nullptr || !g_view->Showing())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return false;
    gdk_device_get_position(pointer, nullptr, &at->x, &at->y);
    return true;
}

}  // namespace

bool StartToolkitView() {
    if (g_view != nullptr) return true;
    const std::shared_ptr<EventSource> inner = GetEventSource();
    if (inner == nullptr || !MessageBoxesShown() || std::getenv("DISPLAY") == nullptr) return false;
    static bool initialised = false;
    if (!initialised) {
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(nullptr, nullptr)) return false;
        InstallCompactStyle();
        initialised = true;
    }
    g_view = new GtkDialogView();
    SetDialogView(g_view);
    g_source = std::make_shared<ToolkitPumpSource>(inner);
    SetEventSource(g_source);
    SetOwnWindowsQuery(
        [] { return g_view != nullptr && (g_view->Showing() || ToolkitMenuOpen()); });
    g_toolkit_thread = std::this_thread::get_id();
    SetPointerQuery(&PointerFromServer);
    return true;
}

void StopToolkitView() {
    if (g_view == nullptr) return;
    SetOwnWindowsQuery(nullptr);
    SetPointerQuery(nullptr);
    if (dialog_view() == g_view) SetDialogView(nullptr);
    g_view->CloseAll();
    EndWindowHost();
    if (GetEventSource() == g_source) SetEventSource(g_source->inner());
    g_source.reset();
    delete g_view;
    g_view = nullptr;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool ToolkitViewRunning() {
    return g_view != nullptr;
}

void PumpToolkit() {
    if (g_view == nullptr) return;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_view->Sync();
    PassOnHostFocus();
}

bool MeasureToolkitText(const std::string& text, int point_size, int wrap_width, int* width,
                        int* height) {
    if (g_view == nullptr) return false;
    std::string lines = Utf8(ToWide(kCodePageShiftJis, text));
    std::erase(lines, '\r');
    // A label in a dialog's area of that size, as the dialogs show their
    // texts.
    GtkWidget* area = gtk_fixed_new();
    g_object_ref_sink(area);
    GtkStyleContext* style = gtk_widget_get_style_context(area);
    gtk_style_context_add_class(style, "solvenk-dialog");
    gtk_style_context_add_class(
        style, ("solvenk-pt-" +
                std::to_string(std::clamp(point_size, kSmallestPointSize, kLargestPointSize)))
                   .c_str());
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_container_add(GTK_CONTAINER(area), label);
    PangoLayout* layout = gtk_widget_create_pango_layout(label, lines.c_str());
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_width(layout, std::max(1, wrap_width) * PANGO_SCALE);
    pango_layout_get_pixel_size(layout, width, height);
    g_object_unref(layout);
    gtk_widget_destroy(area);
    g_object_unref(area);
    return true;
}

bool MeasureToolkitTabInsets(Hwnd tab, Rect* insets) {
    if (g_view == nullptr) return false;
    const WindowRecord record = RecordOf(tab);
    const int width = record.rect.right - record.rect.left;
    const int height = record.rect.bottom - record.rect.top;
    if (record.kind != ControlKind::kTab || width <= 0 || height <= 0) return false;
    // A notebook with the control's labels (one when it has none yet, the
    // strip's height being that of its tallest label) in an area styled as
    // its dialog's, laid out at the control's size without being shown.
    GtkWidget* area = gtk_fixed_new();
    g_object_ref_sink(area);
    StyleDialogArea(area, RecordOf(GetParent(tab)).id);
    GtkWidget* notebook = gtk_notebook_new();
    gtk_container_add(GTK_CONTAINER(area), notebook);
    std::vector<std::wstring> labels = record.items;
    if (labels.empty()) labels.emplace_back(L"\u30BF\u30D6");
    for (const std::wstring& label : labels)
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0),
                                 gtk_label_new(Utf8(label).c_str()));
    gtk_widget_show_all(area);
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(area, &minimum, nullptr);
    gtk_widget_get_preferred_size(notebook, &minimum, nullptr);
    GtkAllocation whole{0, 0, std::max(width, minimum.width), std::max(height, minimum.height)};
    gtk_widget_size_allocate(notebook, &whole);
    GtkAllocation page;
    gtk_widget_get_allocation(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0), &page);
    const bool laid_out = page.width > 1 && page.height > 1;
    if (laid_out)
        *insets = {page.x - whole.x, page.y - whole.y,
                   whole.x + whole.width - (page.x + page.width),
                   whole.y + whole.height - (page.y + page.height)};
    gtk_widget_destroy(area);
    g_object_unref(area);
    return laid_out;
}

std::vector<std::string> ToolkitWindowTitlesForTesting() {
    return g_view != nullptr ? g_view->Titles() : std::vector<std::string>{};
}

namespace {

// What shows a dialog on the screen: its own top level, or the area it was
// put in (a page inside its dialog, a dialog inside the main window).
GtkWidget* ShownWidget(const ShownDialog& shown) {
    return shown.hosted || shown.embedded ? shown.fixed : shown.window;
}

// The pixels of what shows `dialog`; null while it is not on the screen.
GdkPixbuf* PictureOf(Hwnd dialog) {
    ShownDialog* shown = g_view != nullptr ? g_view->Find(dialog) : nullptr;
    if (shown == nullptr) return nullptr;
    GtkWidget* widget = ShownWidget(*shown);
    if (!gtk_widget_get_mapped(widget)) return nullptr;
    // The allocation lies in the window that draws the widget: the whole
    // window for a top level, the area inside its parent otherwise.
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    if (widget == shown->window) area.x = area.y = 0;
    return gdk_pixbuf_get_from_window(gtk_widget_get_window(widget), area.x, area.y, area.width,
                                      area.height);
}

}  // namespace

bool ToolkitBalloonMappedForTesting(Hwnd tip) {
    return g_view != nullptr && g_view->BalloonMapped(tip);
}

bool ToolkitWindowMappedForTesting(Hwnd dialog) {
    ShownDialog* shown = g_view != nullptr ? g_view->Find(dialog) : nullptr;
    return shown != nullptr && gtk_widget_get_mapped(ShownWidget(*shown));
}

int ToolkitWindowColoursForTesting(Hwnd dialog) {
    GdkPixbuf* picture = PictureOf(dialog);
    if (picture == nullptr) return 0;
    std::set<std::uint32_t> colours;
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    }
    g_object_unref(picture);
    return static_cast<int>(colours.size());
}

bool ToolkitWindowSnapshotForTesting(Hwnd dialog, const std::string& png_path) {
    GdkPixbuf* picture = PictureOf(dialog);
    if (picture == nullptr) return false;
    const bool saved = gdk_pixbuf_save(picture, png_path.c_str(), "png", nullptr, nullptr) != 0;
    g_object_unref(picture);
    return saved;
}

bool ToolkitActivateFocusForTesting(Hwnd dialog) {
    ShownDialog* shown = g_view != nullptr ? g_view->Find(dialog) : nullptr;
    return shown != nullptr && gtk_window_activate_focus(GTK_WINDOW(shown->window));
}

bool ToolkitClickForTesting(Hwnd control) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr || !GTK_IS_BUTTON(widget->input)) return false;
    gtk_button_clicked(GTK_BUTTON(widget->input));
    return true;
}

std::string ToolkitWebViewAddressForTesting(Hwnd control) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr || RecordOf(control).kind != ControlKind::kWebView) return {};
    return ToolkitWebViewAddress(widget->widget);
}

bool ToolkitClickArrowForTesting(Hwnd control) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr || widget->arrow == nullptr || !gtk_widget_get_visible(widget->arrow))
        return false;
    gtk_button_clicked(GTK_BUTTON(widget->arrow));
    return true;
}

bool ToolkitControlPlaceForTesting(Hwnd control, Rect* place) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr || !gtk_widget_get_mapped(widget->widget)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget->widget);
    GtkAllocation area;
    gtk_widget_get_allocation(widget->widget, &area);
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(widget->widget, top, 0, 0, &x, &y)) return false;
    *place = {x, y, x + area.width, y + area.height};
    return true;
}

bool ToolkitTabPageAreaForTesting(Hwnd control, Rect* area) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr || !GTK_IS_NOTEBOOK(widget->input)) return false;
    GtkNotebook* notebook = GTK_NOTEBOOK(widget->input);
    GtkWidget* page = gtk_notebook_get_nth_page(notebook, gtk_notebook_get_current_page(notebook));
    if (page == nullptr || !gtk_widget_get_mapped(page)) return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(page, &allocation);
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(page, gtk_widget_get_toplevel(page), 0, 0, &x, &y))
        return false;
    *area = {x, y, x + allocation.width, y + allocation.height};
    return true;
}

bool ToolkitTextCutForTesting(Hwnd control) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr) return false;
    GtkWidget* label = widget->input;
    if (GTK_IS_BIN(label)) label = gtk_bin_get_child(GTK_BIN(label));
    return GTK_IS_LABEL(label) &&
           pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label)));
}

std::string ToolkitShownTextForTesting(Hwnd control) {
    ControlWidget* widget = g_view != nullptr ? g_view->FindControl(control) : nullptr;
    if (widget == nullptr) return {};
    GtkWidget* label = widget->input;
    if (GTK_IS_BIN(label)) label = gtk_bin_get_child(GTK_BIN(label));
    return GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : std::string();
}

}  // namespace win
