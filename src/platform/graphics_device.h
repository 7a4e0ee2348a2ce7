#pragma once
// Whether this machine has a graphics device that programs may render with.

namespace vardeko {

// True when the kernel offers a render node (/dev/dri/renderD*): the device through which the
// graphics drivers reach a GPU. Without one, OpenGL is drawn by the processor.
bool has_render_node();

}  // namespace vardeko
