/* A file viewer library for the tests: its one export, CreateViewer, answers a viewer
   object that records the file type and the parent window it was made for. */
#include <stdint.h>
#include <stddef.h>

typedef struct {
  char fileType[64];
  uint64_t parent;
} SampleViewer;

void* CreateViewer(const uint16_t* fileType, uint64_t parent) {
  static SampleViewer viewer;
  size_t i = 0;
  for (; fileType && fileType[i] && i + 1 < sizeof viewer.fileType; ++i) viewer.fileType[i] = (char)fileType[i];
  viewer.fileType[i] = 0;
  viewer.parent = parent;
  return &viewer;
}
