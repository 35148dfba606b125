/* Marks the calls that libvessaSocket exports; everything else stays inside the library. */
#ifndef VESSA_EXPORT_H
#define VESSA_EXPORT_H

#define VESSA_EXPORT __attribute__((visibility("default")))

#endif /* VESSA_EXPORT_H */
