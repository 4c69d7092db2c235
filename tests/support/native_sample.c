/* A small native library that the native-call tests load: arrays, texts and the wider types. */
#include <stddef.h>
#include <string.h>
#include <wchar.h>

int sum_ints(const int* values, int count) {
  /* A count of zero or less gives 0 without touching values, so a null array is accepted then. */
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum;
}

/* Counts bytes, not characters: the text of greeting() gives 11, though it has 9 characters. */
int text_length(const char* text) { return text ? (int)strlen(text) : -1; }

/* The literal has static storage, so the caller must not free it. */
const char* greeting(void) { return "gr\xC3\xBC\xC3\x9F dich"; }

long twice_long(long value) { return value * 2; }

long double half_long_double(long double value) { return value / 2; }

int wide_length(const wchar_t* text) { return text ? (int)wcslen(text) : -1; }

int joined_length(const char** texts, int count) {
  int length = 0;
  for (int i = 0; i < count; ++i) length += (int)strlen(texts[i]);
  return length;
}

void increment(int* value) { *value += 1; }

signed char negate_byte(signed char value) { return (signed char)-value; }

/* For example, 0x12345678 gives 0x1234. */
unsigned short high_word(unsigned int value) { return (unsigned short)(value >> 16); }
