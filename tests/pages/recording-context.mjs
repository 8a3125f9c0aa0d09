// A 2-D context that records what would be painted: each stroke, fill and text with
// the path and the drawing state in force at that moment.
import { readFileSync } from "node:fs";
import vm from "node:vm";

const STATE_KEYS = [
  "strokeStyle",
  "fillStyle",
  "globalAlpha",
  "lineWidth",
  "lineCap",
  "lineJoin",
  "font",
  "textBaseline",
];

const INITIAL = {
  strokeStyle: "#000000",
  fillStyle: "#000000",
  globalAlpha: 1,
  lineWidth: 1,
  lineCap: "butt",
  lineJoin: "miter",
  font: "10px sans-serif",
  textBaseline: "alphabetic",
};

export const DRAW_SOURCE = readFileSync(new URL("../../ui/draw.js", import.meta.url), "utf8");

// Loaded in this realm, so its arrays and records compare with deepEqual.
export function loadDraw() {
  delete globalThis.__zebDraw;
  vm.runInThisContext(DRAW_SOURCE);
  const api = globalThis.__zebDraw;
  delete globalThis.__zebDraw;
  return api;
}

// measureText gives every code unit the width of half the font size.
export function recordingContext() {
  const ops = [];
  const stack = [];
  let path = [];
  const ctx = { ...INITIAL, ops, depth: () => stack.length };
  const snapshot = () => Object.fromEntries(STATE_KEYS.map((k) => [k, ctx[k]]));
  const segment =
    (name) =>
    (...args) =>
      path.push([name, ...args]);
  Object.assign(ctx, {
    save: () => stack.push(snapshot()),
    restore: () => Object.assign(ctx, stack.pop()),
    beginPath: () => {
      path = [];
    },
    moveTo: segment("moveTo"),
    lineTo: segment("lineTo"),
    quadraticCurveTo: segment("quadraticCurveTo"),
    rect: segment("rect"),
    roundRect: segment("roundRect"),
    arc: segment("arc"),
    closePath: segment("closePath"),
    stroke: () => ops.push({ op: "stroke", path: path.slice(), ...snapshot() }),
    fill: () => ops.push({ op: "fill", path: path.slice(), ...snapshot() }),
    fillText: (text, x, y) => ops.push({ op: "fillText", text, x, y, ...snapshot() }),
    measureText: (text) => ({
      width: text.length * (parseFloat(/(\d+(\.\d+)?)px/.exec(ctx.font)[1]) / 2),
    }),
  });
  return ctx;
}
