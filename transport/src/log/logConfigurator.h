/*
 * The log configurator module (API 6 provider "log_configurator"): started after every other
 * provider has named its log category, it silences the categories that follow the global level and
 * sets the library's categories to their default level 4, enabled. Runs once at start-up.
 */
#ifndef VESSA_LOG_CONFIGURATOR_H
#define VESSA_LOG_CONFIGURATOR_H

#include "transport/src/core/apiRegistry.h"

#ifdef __cplusplus
extern "C" {
#endif

int init_log_configurator(module_api_t* record);
int uninit_log_configurator(module_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_LOG_CONFIGURATOR_H */
