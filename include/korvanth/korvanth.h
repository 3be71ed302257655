/* The flat C interface of korvanth. */
#ifndef KORVANTH_H
#define KORVANTH_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One tooltip row of korv_show_chart_data_full; an array of them ends with
   a record whose index is 0xFFFFFFFF. */
typedef struct ViewerHoverItem {
  uint32_t index;
  const char* key;
  const char* value;
} ViewerHoverItem;

/* The blocking show functions: they open the native viewer window on the
   calling thread and return when it is closed. They return false when the
   arguments are unusable or no window could be opened. */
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

/* The chart kind the viewer shows (a 2D chart-type key). */
void korv_set_current_chart_kind(int32_t kind);
int32_t korv_get_current_chart_kind(void);

#ifdef __cplusplus
}
#endif

#endif
