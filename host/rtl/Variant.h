// Placeholder: the run-time's Variant (being written).
#pragma once
class Variant {};
