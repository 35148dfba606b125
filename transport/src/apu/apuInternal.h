/* State shared by the packet-unit sources: the attribute definitions and the buffer service. */
#ifndef VESSA_APU_INTERNAL_H
#define VESSA_APU_INTERNAL_H

#include "transport/src/apu/apu.h"

typedef struct apuAttributeEntry {
    apuAttributeDefinition_t definition;
    uint8_t registered;
} apuAttributeEntry_t;

extern apuAttributeEntry_t* s_apuDefinitions;
extern npu_api_t* s_apuNpu;

/* The registered definition of an id, or null. */
const apuAttributeEntry_t* apuAttributeEntry(uint32_t id);

#endif /* VESSA_APU_INTERNAL_H */
