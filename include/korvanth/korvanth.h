/* The flat C interface of korvanth.
 *
 * Texts are NUL-terminated and read as UTF-8, each ill-formed sequence
 * replaced by U+FFFD. A NULL pointer argument gives the function's failure
 * value (NULL, false, 0 or no effect); there are no error codes. A call
 * whose counts ask for more memory than the process can get, or that fails
 * inside, also gives its failure value (a handle keeps what it held) and
 * writes one line to stderr; no call ends the caller's process. A handle
 * already freed, or one that no create call of its kind made, is answered
 * as NULL is, with one line on stderr (a second free included).
 * Returned strings are released with korv_free_html (or its two other
 * names), never with free(). The arrays returned by the group and list
 * functions have no release function. Handles carry no lock: use one handle
 * from one thread at a time. No function touches the Python interpreter. */
#ifndef KORVANTH_H
#define KORVANTH_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- strings */
void korv_free_html(char* s);
void korv_string_free_html(char* s);
void korv_fast_chart_free(char* s);

/* ---- stand-alone HTML export: a title and an SVG wrapped into one page */
void* korv_html_export_create(int32_t width, int32_t height, const char* title, uint8_t theme);
void* korv_html_export_create_dark(int32_t width, int32_t height);
void* korv_html_export_create_light(int32_t width, int32_t height);
void korv_html_export_free(void* handle);
void korv_html_export_set_data(void* handle, const char* const* labels, const double* values, size_t count);
bool korv_html_export_set_state_json(void* handle, const char* json);
void korv_html_export_set_svg(void* handle, const char* svg);
void korv_html_export_set_title(void* handle, const char* title);
char* korv_html_export_build(void* handle);
char* korv_html_export_build_fast(void* handle);
/* Writes s.css and s.js beside the page, then the page; false when the page
   path is empty or its folder does not exist (nothing is written then). */
bool korv_html_export_save(void* handle, const char* path);

/* ---- chart state stores (in memory) */
void* korv_state_storage_create(void);
void korv_state_storage_free(void* store);
bool korv_state_storage_save(void* store, const char* key, const char* json);
char* korv_state_storage_load(void* store, const char* key);

/* ---- fast chart and fast export */
/* An SVG of the values with their labels, marked by the kind's mark writer
   (line 0 and 40, scatter 1 and 41, bar 2 and 42) on the grid's value axis,
   which holds 0 and every finite value; a value that is not finite has no
   mark. NULL for a kind that has none, a kind outside 0 to 255 included,
   rather than a frame without data. */
char* korv_create_fast_chart(int32_t kind, const char* title, const char* const* labels, const double* values,
                             uint32_t count);
void* korv_fast_export_create(int32_t width, int32_t height, const char* title);
char* korv_fast_build_html(void* handle, const char* const* labels, const double* values, size_t count);
void korv_fast_export_destroy(void* handle);

/* ---- chart-type registries */
bool korv_register_chart_type(int32_t kind, const char* name, uint32_t renderer);
bool korv_get_chart_type(uint8_t kind);
uint32_t korv_list_chart_types(void);
bool korv_register_chart_group(const char* name, const uint8_t* types, uint32_t count);
uint8_t* korv_get_chart_group_types(const char* name, int32_t* out_count);
char** korv_list_chart_groups(int32_t* out_count);
char* korv_get_current_chart_group(void);
bool korv_set_current_chart_group(const char* name);
/* Registers nothing: 3D types come only from the built-in 3D records. */
uint32_t korv_register_plot_3d_type(void);
bool korv_get_plot_3d_type(uint8_t kind);
uint32_t korv_list_plot_3d_types(void);
bool korv_register_plot_3d_group(const char* name, const uint8_t* types, uint32_t count);
uint8_t* korv_get_plot_3d_group_types(const char* name, int32_t* out_count);
char** korv_list_plot_3d_groups(int32_t* out_count);
char* korv_get_current_plot_3d_group(void);
bool korv_set_current_plot_3d_group(const char* name);

/* ---- viewer state */
uint8_t korv_get_chart_orientation(void);
void korv_set_chart_orientation(uint8_t orientation);
uint32_t korv_get_chart_sort(void);
void korv_set_chart_sort(int32_t mode);
/* The chart kind the viewer shows (a 2D chart-type key, the low byte). */
void korv_set_current_chart_kind(int32_t kind);
int32_t korv_get_current_chart_kind(void);
void korv_enable_variant_selector(bool enabled);
bool korv_is_variant_selector_enabled(void);
bool korv_add_chart_variant(uint8_t kind, const char* name);

/* ---- blocking show functions */

/* One tooltip row of korv_show_chart_data_full; an array of them ends with
   a record whose index is 0xFFFFFFFF. */
typedef struct ViewerHoverItem {
  uint32_t index;
  const char* key;
  const char* value;
} ViewerHoverItem;

/* They open the native viewer window and return when it is closed. They
   return false when the arguments are unusable or no window could be opened
   (no display, a chart that memory cannot hold, a window that failed).
   The window runs in a process forked off the caller's, whose calling
   thread waits for it: a failure inside the graphics stack ends only that
   process. */
bool korv_show_chart(void);
bool korv_show_chart_data(const char* const* labels, const double* values, uint32_t count, const char* title,
                          const char* group, const ViewerHoverItem* items);
bool korv_show_chart_data_full(const char* const* labels, const double* values, uint32_t count, const char* title,
                               const char* group, const ViewerHoverItem* items, uint8_t bg_r, uint8_t bg_g,
                               uint8_t bg_b, uint8_t bg_a, uint8_t text_r, uint8_t text_g, uint8_t text_b,
                               uint8_t text_a);
bool korv_show_chart_data_json(const char* const* labels, const double* values, uint32_t count, const char* title,
                               const char* group, const char* hover_json);
bool korv_show_chart_value(const char* document);
/* Enables or disables the variant selector and sets the current chart kind;
   opens no window. */
bool korv_show_with_variants(bool enabled, int32_t kind);

#ifdef __cplusplus
}
#endif

#endif
