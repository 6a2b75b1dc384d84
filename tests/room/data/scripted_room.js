// A media room written in JS for the bridge's tests: it answers the calls the bridge makes and, once
// connected, plays a fixed sequence of room events. The microphone and the camera are opened on the
// engine's (fake) devices through the media client's own track functions, with the options the bridge
// passes. With window.OrvRemoteAudio set, a participant joins whose microphone is a real remote track:
// a tone sent over a peer connection inside the page.
// With window.OrvUnplugged (a set of labels) those devices are not connected: the engine lists them no
// more and fails to open them. window.OrvOpened(kind, label), when set, hears of every device opened, so
// a test can unplug and plug devices in as the call goes on.
// What the page did is written to the page's title as JSON, for the test to read.
(function () {
  if (window.OrvUnplugged) {
    const md = navigator.mediaDevices;
    const list = md.enumerateDevices.bind(md);
    const openAny = md.getUserMedia.bind(md);
    md.enumerateDevices = async () => (await list()).filter((d) => !window.OrvUnplugged.has(d.label));
    md.getUserMedia = async (constraints) => {
      const stream = await openAny(constraints);
      if (stream.getTracks().some((t) => window.OrvUnplugged.has(t.label))) {
        stream.getTracks().forEach((t) => t.stop());
        throw new DOMException('Requested device not found', 'NotFoundError');
      }
      return stream;
    };
  }
  const report = { camera: '', mic: '', remoteTrack: '', audio: [] };
  const outputs = new Map(); // engine id -> label
  setInterval(async () => {
    report.audio = Array.from(document.querySelectorAll('audio')).map((el) => {
      const tracks = el.srcObject ? el.srcObject.getAudioTracks() : [];
      if (el.sinkId && !outputs.has(el.sinkId)) outputs.set(el.sinkId, '?');
      return { track: tracks.length ? tracks[0].id : '', paused: el.paused, time: el.currentTime,
               sink: el.sinkId ? outputs.get(el.sinkId) : '' };
    });
    if (Array.from(outputs.values()).includes('?')) {
      for (const d of await navigator.mediaDevices.enumerateDevices())
        if (d.kind === 'audiooutput' && outputs.has(d.deviceId)) outputs.set(d.deviceId, d.label);
    }
    document.title = JSON.stringify(report);
  }, 40);
  const opened = {};
  async function open(kind, defaults, options) {
    if (opened[kind]) { opened[kind].stop(); delete opened[kind]; }
    const LK = window.LivekitClient;
    const merged = Object.assign({}, defaults, options || {});
    const track = kind === 'camera' ? await LK.createLocalVideoTrack(merged) : await LK.createLocalAudioTrack(merged);
    opened[kind] = track;
    report[kind] = track.mediaStreamTrack.label;
    document.title = JSON.stringify(report); // at once: a page without a view runs its timers once a second
    if (window.OrvOpened) window.OrvOpened(kind, report[kind]);
  }
  function close(kind) {
    if (opened[kind]) { opened[kind].stop(); delete opened[kind]; }
    report[kind] = '';
    document.title = JSON.stringify(report);
  }
  // A tone sent from one peer connection to another: the receiving end's track is a remote track.
  async function remoteTone() {
    const ctx = new AudioContext();
    const tone = ctx.createOscillator();
    const out = ctx.createMediaStreamDestination();
    tone.connect(out);
    tone.start();
    const a = new RTCPeerConnection(), b = new RTCPeerConnection();
    a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
    b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
    const arrived = new Promise((resolve) => { b.ontrack = (e) => resolve(e); });
    a.addTrack(out.stream.getAudioTracks()[0], out.stream);
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await a.setRemoteDescription(b.localDescription);
    const e = await arrived;
    window.OrvLoopback = { ctx: ctx, a: a, b: b };
    return e;
  }
  function publication(owner, source, kind, track) {
    return { source: source, kind: kind, trackSid: 'TR_' + owner + '_' + source, track: track, isMuted: false };
  }
  function paintedTrack(color) {
    const canvas = document.createElement('canvas');
    canvas.width = 160; canvas.height = 90;
    const ctx = canvas.getContext('2d');
    const stream = canvas.captureStream(10);
    setInterval(() => { ctx.fillStyle = color; ctx.fillRect(0, 0, 160, 90); }, 50);
    const mst = stream.getVideoTracks()[0];
    return {
      attach: (el) => { el.srcObject = new MediaStream([mst]); el.play(); return el; },
      detach: (el) => { el.srcObject = null; }
    };
  }
  class Participant {
    constructor(identity, name) {
      this.identity = identity; this.name = name; this.sid = 'PA_' + identity;
      this.isSpeaking = false; this.connectionQuality = 'unknown'; this.trackPublications = new Map();
    }
    getTrackPublication(source) {
      for (const pub of this.trackPublications.values()) if (pub.source === source) return pub;
      return undefined;
    }
    toggle(source, kind, on, track) {
      if (on) this.trackPublications.set(source, publication(this.identity || 'local', source, kind, track));
      else this.trackPublications.delete(source);
    }
  }
  window.OrvScriptedRoom = class {
    constructor(options) {
      this.options = options;
      this.handlers = {};
      this.remoteParticipants = new Map();
      this.localParticipant = new Participant('', '');
      const room = this;
      const lp = this.localParticipant;
      lp.setMicrophoneEnabled = async (on, o) => {
        if (on) await open('mic', room.options.audioCaptureDefaults, o); else close('mic');
        lp.toggle('microphone', 'audio', on, {});
        room.emit('localTrackPublished');
      };
      lp.setCameraEnabled = async (on, o) => {
        if (on) await open('camera', room.options.videoCaptureDefaults, o); else close('camera');
        lp.toggle('camera', 'video', on, paintedTrack('#ff0000'));
        room.emit('localTrackPublished');
      };
      lp.setScreenShareEnabled = async (on, o) => {
        if (on && !(o && o.resolution && o.resolution.frameRate === 15)) throw new Error('bad share options');
        lp.toggle('screen_share', 'video', on, paintedTrack('#0000ff'));
        room.emit('localTrackPublished');
      };
    }
    on(name, fn) { (this.handlers[name] = this.handlers[name] || []).push(fn); return this; }
    emit(name, ...args) { (this.handlers[name] || []).slice().forEach((fn) => fn(...args)); }
    removeAllListeners() { this.handlers = {}; }
    async connect(url, token) {
      if (token !== 'tok') throw new Error('bad token');
      const lp = this.localParticipant;
      // What the room was made with comes back in the local participant's fields.
      lp.identity = 'me';
      lp.name = 'lk ' + (window.LivekitClient ? window.LivekitClient.version : 'missing');
      lp.sid = [this.options.videoCaptureDefaults.facingMode, this.options.audioCaptureDefaults.echoCancellation,
                this.options.publishDefaults.videoCodec, this.options.adaptiveStream, this.options.dynacast].join('|');
      lp.connectionQuality = 'excellent';
      const steps = [
        () => { const p = new Participant('ann', 'Ann'); p.isSpeaking = true; p.connectionQuality = 'poor';
                p.toggle('camera', 'video', true, paintedTrack('#00ff00'));
                this.remoteParticipants.set('ann', p); this.emit('participantConnected', p); },
        () => this.emit('reconnecting'),
        () => this.emit('signalReconnecting'),
        () => this.emit('reconnected'),
      ];
      steps.forEach((step, i) => setTimeout(step, 30 * (i + 1)));
      if (window.OrvRemoteAudio) {
        const e = await remoteTone();
        const LK = window.LivekitClient;
        const bob = new Participant('bob', 'Bob');
        const track = new LK.RemoteAudioTrack(e.track, 'TR_bob_microphone', e.receiver);
        const pub = publication('bob', 'microphone', 'audio', track);
        bob.trackPublications.set('microphone', pub);
        this.remoteParticipants.set('bob', bob);
        report.remoteTrack = e.track.id;
        this.emit('participantConnected', bob);
        this.emit('trackSubscribed', track, pub, bob);
      }
    }
    async disconnect() {
      if (this.gone) return;
      this.gone = true;
      this.emit('disconnected', window.LivekitClient.DisconnectReason.CLIENT_INITIATED);
    }
  };
})();
