'use strict';
// A remote agent for the engine tests, on the real Socket.IO server.
//
// Options (command line, --name=value):
//   --host=127.0.0.1 --port=0 (0: any free port; the chosen one is reported)
//   --path=/agent/socket.io   the Socket.IO path
//   --key=FILE --cert=FILE    serve wss with this PEM key and certificate (else ws)
//   --ping-interval=MS --ping-timeout=MS
//   --connect=answer|silent   silent: never answer CONNECT
//   --start=ok|bad-credentials|none   the reply to "remoteControl::start"
//   --push-before-start=1|0   push two events before the start reply (default 1)
// The expected access token comes from the environment, AGENT_TOKEN, so that it
// shows in no process list; a CONNECT with another token, or none, is refused.
//
// A device to play with: with AGENT_ZONES set (JSON: [{"name":"...","index":N,
// "scenes":[{"name":"...","index":N,"state":0|1|2},...]},...]; state 0 runs,
// 1 pauses, 2 stops, default 2) the agent answers "remoteControl::readZoneMap"
// with those zones, keeps a state per scene, answers the scene commands
// (start, stop, pause, resume, reset, setDimmer, setSpeed, setColor) with their
// arguments and pushes the states of every scene, in zone order, after each
// command and once a second, as a device reports its scenes.
//
// Standard output carries one JSON record a line:
//   {"kind":"listening","port":N}
//   {"kind":"packet","data":"<text>"}    every message frame received, as text
//                                         (42["name",{...}], 41), so key order shows
//   {"kind":"binary","bytes":N}          a binary frame received
//   {"kind":"pong"}                      a heartbeat answer
//   {"kind":"refused","reason":"..."}    a CONNECT refused by the token check
//   {"kind":"connected","id":"..."}
//   {"kind":"ack","id":N,"args":[...]}   the client answered "test::ask"
//   {"kind":"disconnect","reason":"..."}
// Standard input takes one JSON command a line:
//   {"cmd":"disconnect"}       force-disconnect every client
//   {"cmd":"push-scenes"}      "remoteControl::on::scenesStatues", keys "10", "2", "1"
//   {"cmd":"extras"}           a three-argument event, an event asking for an ack,
//                              a binary event, then "test::after"
//   {"cmd":"emit","name":"...","args":[...]}
//   {"cmd":"raw","data":"..."} a Socket.IO packet as text, e.g. 2["name",{...}]
// The server ends when its standard input closes.

const fs = require('fs');
const http = require('http');
const https = require('https');
const readline = require('readline');
const { Server } = require('socket.io');
const { parseOptions, record } = require('./peer');

const opt = parseOptions({
  host: '127.0.0.1',
  port: '0',
  path: '/agent/socket.io',
  connect: 'answer',
  start: 'ok',
  'push-before-start': '1',
});
const token = process.env.AGENT_TOKEN || '';
const zones = process.env.AGENT_ZONES ? JSON.parse(process.env.AGENT_ZONES) : null;

// Integer-like keys: a JavaScript object would list them in numeric order, so
// the event is written as text to keep the agent's order.
const scenesStatusText =
  '{"10":{"sceneState":1,"dimmerValue":65535,"speedValue":6000,"saturationValue":0,' +
  '"hueValue":0,"priorityValue":1,"colorValue":[65535,0,0],"extraColors":[100,null,5]},' +
  '"2":{"sceneState":0,"dimmerValue":0,"speedValue":3000,"saturationValue":0,"hueValue":0,' +
  '"priorityValue":0,"colorValue":[0,0,0],"extraColors":[]},' +
  '"1":{"sceneState":2,"dimmerValue":32768,"speedValue":1020,"saturationValue":0,' +
  '"hueValue":0,"priorityValue":0,"colorValue":[13107,0,65535],"extraColors":[null]}}';

function pushScenes(socket) {
  socket.conn.write('2["remoteControl::on::scenesStatues",' + scenesStatusText + ']');
}

// --- the device of AGENT_ZONES ------------------------------------------------

const scenes = new Map(); // scene index -> values as the device reports them
for (const zone of zones || []) {
  for (const scene of zone.scenes) {
    scenes.set(scene.index, { sceneState: scene.state === undefined ? 2 : scene.state,
      dimmerValue: 65535, speedValue: 6000, saturationValue: 0, hueValue: 0, priorityValue: 1,
      colorValue: [65535, 65535, 65535], extraColors: [] });
  }
}

function zoneMap() {
  return zones.map((zone) => ({ name: zone.name, index: zone.index,
    scenes: zone.scenes.map((scene) => ({ name: scene.name, index: scene.index })) }));
}

// Written as text in zone order: the program matches the entries to its
// scenes by position.
function pushSceneStates(socket) {
  const entries = [];
  for (const zone of zones) {
    for (const scene of zone.scenes) {
      entries.push(JSON.stringify(String(scene.index)) + ':' +
        JSON.stringify(scenes.get(scene.index)));
    }
  }
  socket.conn.write('2["remoteControl::on::scenesStatues",{' + entries.join(',') + '}]');
}

const sceneCommands = {
  'remoteControl::startScene': (s) => { s.sceneState = 0; },
  'remoteControl::resumeScene': (s) => { s.sceneState = 0; },
  'remoteControl::pauseScene': (s) => { s.sceneState = 1; },
  'remoteControl::stopScene': (s) => { s.sceneState = 2; },
  'remoteControl::resetScene': (s) => {
    s.dimmerValue = 65535; s.speedValue = 6000; s.colorValue = [65535, 65535, 65535];
  },
  'remoteControl::setDimmer': (s, arg) => { s.dimmerValue = arg.value; },
  'remoteControl::setSpeed': (s, arg) => { s.speedValue = arg.value; },
  'remoteControl::setColor': (s, arg) => { s.colorValue = [arg.red, arg.green, arg.blue]; },
};

function playDevice(socket) {
  socket.on('remoteControl::readZoneMap', () => {
    socket.emit('remoteControl::readZoneMap', null, zoneMap());
  });
  const reports = setInterval(() => pushSceneStates(socket), 1000);
  socket.on('disconnect', () => clearInterval(reports));
  for (const [name, apply] of Object.entries(sceneCommands)) {
    socket.on(name, (arg) => {
      const scene = arg && scenes.get(arg.sceneIndex);
      if (!scene) {
        record({ kind: 'error', message: name + ' for an unknown scene' });
        return;
      }
      apply(scene, arg);
      socket.emit(name, null, arg);
      pushSceneStates(socket);
    });
  }
}

function pushExtras(socket) {
  socket.emit('test::on::multi', 1, 'two', { three: 3 });
  socket.emit('test::ask', { question: 42 }, (...args) => {
    record({ kind: 'ack', name: 'test::ask', args });
  });
  socket.emit('test::binary', Buffer.from([1, 2, 3, 4]));
  socket.emit('test::after', { ok: true });
}

function replyToStart(socket) {
  if (opt['push-before-start'] === '1') {
    socket.emit('remoteControl::on::status', { blackout: false, showUpdated: true });
    pushScenes(socket);
  }
  if (opt.start === 'ok') {
    socket.emit('remoteControl::start', null, { isStarted: true, isAuthentificated: true });
  } else if (opt.start === 'bad-credentials') {
    socket.emit(
      'remoteControl::start',
      {
        code: 'E_WRB_JS_DEVICE_BAD_CREDS',
        statusCode: 401,
        name: 'E_WRB_JS_DEVICE_BAD_CREDS',
        message: 'Bad device credentials',
      },
      null,
    );
  }
}

const server = opt.key
  ? https.createServer({ key: fs.readFileSync(opt.key), cert: fs.readFileSync(opt.cert) })
  : http.createServer();

const ioOptions = { path: opt.path, transports: ['websocket'], serveClient: false };
if (opt['ping-interval']) {
  ioOptions.pingInterval = Number(opt['ping-interval']);
}
if (opt['ping-timeout']) {
  ioOptions.pingTimeout = Number(opt['ping-timeout']);
}
const io = new Server(server, ioOptions);

io.engine.on('connection', (raw) => {
  raw.on('packet', (packet) => {
    if (packet.type === 'message') {
      if (typeof packet.data === 'string') {
        // As the frame came, with its Engine.IO type: 42["name",...], 41.
        record({ kind: 'packet', data: '4' + packet.data });
      } else {
        record({ kind: 'binary', bytes: packet.data.length });
      }
    } else if (packet.type === 'pong') {
      record({ kind: 'pong' });
    }
  });
});

io.use((socket, next) => {
  if (opt.connect === 'silent') {
    return; // never answers
  }
  const given = socket.handshake.auth && socket.handshake.auth.token;
  if (typeof given !== 'string' || given !== token) {
    record({ kind: 'refused', reason: given === undefined ? 'no token' : 'wrong token' });
    // Echoes what it was given: the client must keep it out of its logs.
    next(new Error('Authentication failed for token ' + String(given)));
    return;
  }
  next();
});

io.on('connection', (socket) => {
  record({ kind: 'connected', id: socket.id });
  socket.on('remoteControl::start', () => replyToStart(socket));
  if (zones) {
    playDevice(socket);
  }
  socket.on('disconnect', (reason) => record({ kind: 'disconnect', reason }));
});

function command(line) {
  if (!line.trim()) {
    return;
  }
  const cmd = JSON.parse(line);
  for (const socket of io.of('/').sockets.values()) {
    if (cmd.cmd === 'disconnect') {
      socket.disconnect(true);
    } else if (cmd.cmd === 'push-scenes') {
      pushScenes(socket);
    } else if (cmd.cmd === 'extras') {
      pushExtras(socket);
    } else if (cmd.cmd === 'emit') {
      socket.emit(cmd.name, ...(cmd.args || []));
    } else if (cmd.cmd === 'raw') {
      socket.conn.write(cmd.data);
    } else {
      record({ kind: 'error', message: 'unknown command ' + cmd.cmd });
    }
  }
}

const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  try {
    command(line);
  } catch (error) {
    record({ kind: 'error', message: String(error) });
  }
});
input.on('close', () => process.exit(0));

server.listen(Number(opt.port), opt.host, () => {
  record({ kind: 'listening', port: server.address().port });
});
