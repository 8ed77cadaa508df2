// The looks that take their inputs from the fluid object and the live solver: the whitewater shells of the
// object's staged points, and the ocean skirt at the object's time, joined to the simulated liquid's top.
#pragma once

class KestrineFluidObject;
class Mesh;
struct SimSettings;

// The object's staged whitewater (displayWhitewater), at render size while it builds the render mesh.
void appendWhitewaterShells(const KestrineFluidObject& object, Mesh& mesh, const SimSettings& settings);

// With infiniteOcean: the object's skirt at its simulated time, level and join from the solver.
// oceanTriangles is 0 otherwise; oceanLevelUsed holds the level the sea was built at.
void buildOceanSkirt(const KestrineFluidObject& object, Mesh& mesh);
