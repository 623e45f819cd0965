// The host interface and the simulation.
