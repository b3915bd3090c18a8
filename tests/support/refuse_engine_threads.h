#pragma once
// Makes the threads that the database engine's library starts fail with
// EAGAIN while asked, as on a machine out of threads; every other thread
// starts as usual. Include in exactly one source file of a program: the
// pthread_create defined here takes the place of the system's for the whole
// process, the engine's library included. The sanitizers' runtimes own
// pthread_create: under them there is no stand-in, T6_NO_STAND_IN is
// defined and nothing is refused.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

namespace t6test {

// Refused while true.
inline std::atomic<bool> g_refuseEngineThreads { false };
// 0: every start of an engine thread is refused; n: only the n-th one
// counted while refusing.
inline std::atomic<int> g_refusedEngineThread { 0 };
inline std::atomic<int> g_engineThreadStarts { 0 };

} // namespace t6test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define T6_NO_STAND_IN 1
#else
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (t6test::g_refuseEngineThreads) {
        Dl_info caller {};
        if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname
            && std::strstr(caller.dli_fname, "libEngine")
            && (t6test::g_refusedEngineThread == 0
                || ++t6test::g_engineThreadStarts == t6test::g_refusedEngineThread))
            return EAGAIN;
    }
    return real(thread, attr, start, arg);
}
#endif
