#pragma once

#ifdef __GLIBC__
#include <pthread.h>

#include <cstddef>

// Runs `call` while every new thread of the process asks for a stack larger
// than the address space, so that none can start; whether the threads'
// defaults could be changed, and restored after the call. glibc only.
template <class Call>
bool with_no_new_threads(Call call) {
  pthread_attr_t usual;
  if (pthread_getattr_default_np(&usual) != 0) return false;
  pthread_attr_t too_large;
  bool changed = pthread_attr_init(&too_large) == 0;
  changed = changed && pthread_attr_setstacksize(&too_large, std::size_t{1} << 47) == 0 &&
            pthread_setattr_default_np(&too_large) == 0;
  if (changed) call();
  const bool restored = pthread_setattr_default_np(&usual) == 0;
  pthread_attr_destroy(&too_large);
  pthread_attr_destroy(&usual);
  return changed && restored;
}
#endif
