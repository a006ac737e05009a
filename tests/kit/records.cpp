// A small gauge's records written with every builder of the kit: with WRONG
// undefined they compile; with WRONG set, one record is changed so that a
// builder must refuse it, and the compiler's note must name the
// gaugebench::wrong function given beside the case in check_headers.cmake.
#include "gaugebench/gauge.h"

using namespace gaugebench;

namespace {

void __stdcall Routine() {}
void __stdcall RoutineWithArgument(uint32_t) {}
int32_t __stdcall Handler(uint32_t, uint32_t) { return 0; }
double __stdcall Callback(const ModuleVar* variable) { return variable->value; }

}  // namespace

extern GaugeHeaderRecord Header;
extern ElementHeader* Head;
extern StaticImageElement Face;
extern MovingImageElement Drum;
extern SliderElement Needle;
extern SliderElement Stray;

#if WRONG == 7
using Chain = ElementChain<&Face, &Drum, &Face>;
#else
using Chain = ElementChain<&Face, &Drum, &Needle>;
#endif
constinit Chain NextLists = Chain::nextLists();

constinit char Name[] = "kit check";

constinit GaugeHeaderRecord Header = gaugeHeader(
#if WRONG == 10
    nullptr,
#else
    Name,
#endif
#if WRONG == 2
    nullptr,
#else
    &Head,
#endif
    {.query = Routine,
     .install = RoutineWithArgument,
     .initialize = Routine,
     .update = Routine,
     .generate = RoutineWithArgument,
     .draw = Routine,
#if WRONG == 1
     .kill = nullptr});
#else
     .kill = Routine});
#endif

constinit StaticImageElement Face = staticImage({
#if WRONG == 4
    .resourceId = 0,
#else
    .resourceId = 0x100,
#endif
#if WRONG == 5
    .gauge = nullptr,
#else
    .gauge = &Header,
#endif
    .nextList = NextLists.after<&Face>(),
});

constinit MovingImageElement Drum = movingImage(
    {.resourceId = 0x300, .x = 10, .y = 4, .imageFlags = layout::kImageFlagTransparentBlack, .gauge = &Header,
#if WRONG == 6
     .nextList = NextLists.after<&Stray>()},
#else
     .nextList = NextLists.after<&Drum>()},
#endif
    {}, movingImageAxis(700, 0.0, 1000.0));

constinit SliderElement Needle = slider({.resourceId = 0x400, .gauge = &Header, .nextList = NextLists.after<&Needle>()},
                                        sliderAxis(701, 0.5, Callback), {});

constinit ElementHeader* Head = Chain::head();

constinit ModuleVar Hold = variable(702);

constinit MouseAreaList<2> Areas = mouseAreaList(
#if WRONG == 9
    {.width = 40, .height = 40},
    {{.x = 30, .width = 20, .height = 10, .handler = Handler}, {.y = 20, .width = 40, .height = 20}});
#elif WRONG == 8
    {}, {{.width = 40, .height = 0, .handler = Handler}, {.y = 20, .width = 40, .height = 20}});
#else
    {}, {{.width = 40, .height = 20, .handler = Handler}, {.y = 20, .width = 40, .height = 20}});
#endif

constinit LinkageRecord Linkage = linkage(
#if WRONG == 11
    nullptr,
#else
    &Header,
#endif
#if WRONG == 3
    Routine, nullptr);
#else
    Routine, Routine);
#endif

constinit ImportTableRecord ImportTable = importTable();
